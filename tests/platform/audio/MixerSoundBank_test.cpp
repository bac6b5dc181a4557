#include "platform/audio/MixerSoundBank.h"

#include <gtest/gtest.h>

#include "platform/audio/SoundSynth.h"

namespace tc {
namespace {

TEST(MixerSoundBank, PlaysSynthesisedAndAddedClipsByName) {
  auto mixer = AudioMixer::createSilent();
  MixerSoundBank bank(*mixer);
  EXPECT_NEAR(bank.clipSeconds("countdown"), 0.2, 1e-3);
  EXPECT_EQ(bank.clipSeconds("nope"), 0.0);
  EXPECT_EQ(bank.play("nope", 1.0f, false, 1.0f), -1);

  const int beep = bank.play("countdown", 1.0f, false, 1.0f);
  const int music = bank.play("music", 0.3f, true, 1.0f);
  ASSERT_GE(beep, 0);
  ASSERT_GE(music, 0);
  EXPECT_TRUE(mixer->isPlaying(static_cast<VoiceId>(beep)));
  mixer->advance(0.25);
  EXPECT_FALSE(mixer->isPlaying(static_cast<VoiceId>(beep)));
  bank.stop(music);
  EXPECT_FALSE(mixer->isPlaying(static_cast<VoiceId>(music)));
  bank.stop(-1);  // the "no voice" of callers

  ASSERT_TRUE(bank.addClip("countdown", std::vector<float>(441, 0.1f), 44100));  // replaces
  EXPECT_NEAR(bank.clipSeconds("countdown"), 0.01, 1e-9);
  EXPECT_FALSE(bank.addClip("empty", {}, 44100));
  EXPECT_EQ(bank.clipSeconds("empty"), 0.0);
}

TEST(MixerSoundBank, AnUnheardBankTimesEverySoundAsTheSynthesisedOneDoes) {
  auto heardMixer = AudioMixer::createSilent(), unheardMixer = AudioMixer::createSilent();
  MixerSoundBank heard(*heardMixer), unheard(*unheardMixer, false);
  for (const SoundSynth::Sound& sound : SoundSynth::catalogue()) {
    const std::string name(sound.name);
    EXPECT_EQ(sound.make(AudioMixer::kOutputRate).size(), sound.frames(AudioMixer::kOutputRate)) << name;
    EXPECT_EQ(heard.clipSeconds(name), unheard.clipSeconds(name)) << name;
    const int a = heard.play(name, 1.0f, sound.loop, 1.5f), b = unheard.play(name, 1.0f, sound.loop, 1.5f);
    ASSERT_GE(b, 0) << name;
    for (int frame = 0; frame < 200; ++frame) {
      heardMixer->advance(1.0 / 60.0);
      unheardMixer->advance(1.0 / 60.0);
      ASSERT_EQ(heardMixer->isPlaying(static_cast<VoiceId>(a)),
                unheardMixer->isPlaying(static_cast<VoiceId>(b)))
          << name << " at frame " << frame;
    }
    heard.stop(a);
    unheard.stop(b);
  }
  // Mixed, it is silence.
  unheard.play("music", 1.0f, true, 1.0f);
  std::vector<float> out(2 * 256, 1.0f);
  unheardMixer->mix(out.data(), 256);
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace tc

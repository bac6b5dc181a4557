#include "platform/audio/MixerSoundBank.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tc

#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace tc {
namespace {

constexpr int kRate = AudioMixer::kOutputRate;

std::vector<float> constant(float value, double seconds, int rate = kRate) {
  return std::vector<float>(static_cast<std::size_t>(seconds * rate), value);
}

struct EndCase {
  const char* name;
  float pitch;
  double before;  // seconds advanced while the voice must still play
  double after;   // further seconds after which it must have ended
};

class AudioMixerSilent : public ::testing::Test {
 protected:
  std::unique_ptr<AudioMixer> mixer = AudioMixer::createSilent();
  ClipId half = mixer->addClip(constant(0.5f, 0.5), kRate);  // 0.5 s
};

TEST_F(AudioMixerSilent, NonLoopingVoiceEndsInGameTimeScaledByPitch) {
  const EndCase cases[] = {
      {"pitch 1", 1.0f, 0.4, 0.2},
      {"pitch 2 halves the length", 2.0f, 0.2, 0.06},
      {"pitch 0.5 doubles it", 0.5f, 0.9, 0.11},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const VoiceId v = mixer->play(half, 1.0f, false, c.pitch);
    ASSERT_NE(v, VoiceId::None);
    EXPECT_TRUE(mixer->isPlaying(v));
    mixer->advance(c.before);
    EXPECT_TRUE(mixer->isPlaying(v));
    mixer->advance(c.after);
    EXPECT_FALSE(mixer->isPlaying(v));
  }
  EXPECT_EQ(mixer->playingCount(), 0);
}

TEST_F(AudioMixerSilent, FrameStepsThatAddUpToTheLengthEndTheVoiceOnThatFrame) {
  const VoiceId v = mixer->play(half);
  for (int frame = 1; frame < 30; ++frame) mixer->advance(1.0 / 60.0);
  EXPECT_TRUE(mixer->isPlaying(v));
  mixer->advance(1.0 / 60.0);  // frame 30: 0.5 s
  EXPECT_FALSE(mixer->isPlaying(v));
}

TEST_F(AudioMixerSilent, PitchChangeAppliesFromTheNextAdvance) {
  const VoiceId v = mixer->play(half);
  mixer->advance(0.2);
  mixer->setPitch(v, 2.0f);
  mixer->advance(0.14);  // 0.2 + 0.28 clip seconds
  EXPECT_TRUE(mixer->isPlaying(v));
  mixer->advance(0.02);
  EXPECT_FALSE(mixer->isPlaying(v));
}

TEST_F(AudioMixerSilent, LoopingVoicePlaysUntilStopped) {
  const VoiceId v = mixer->play(half, 1.0f, true);
  for (int i = 0; i < 600; ++i) mixer->advance(1.0 / 60.0);
  EXPECT_TRUE(mixer->isPlaying(v));
  mixer->stop(v);
  EXPECT_FALSE(mixer->isPlaying(v));
}

TEST_F(AudioMixerSilent, StaleHandlesAreHarmlessAfterTheSlotIsReused) {
  const VoiceId first = mixer->play(half);
  mixer->stop(first);
  const VoiceId second = mixer->play(half, 1.0f, true);
  EXPECT_NE(first, second);
  mixer->stop(first);             // must not stop `second`
  mixer->setVolume(first, 0.0f);  // nor change it
  EXPECT_FALSE(mixer->isPlaying(first));
  EXPECT_TRUE(mixer->isPlaying(second));
  float out[2 * 4];
  mixer->mix(out, 4);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST_F(AudioMixerSilent, BadClipsAndHandlesAreRefused) {
  EXPECT_EQ(mixer->addClip({}, kRate), ClipId::None);
  EXPECT_EQ(mixer->addClip({0.1f}, 0), ClipId::None);
  EXPECT_EQ(mixer->play(ClipId::None), VoiceId::None);
  EXPECT_EQ(mixer->play(static_cast<ClipId>(99)), VoiceId::None);
  EXPECT_FALSE(mixer->isPlaying(VoiceId::None));
  EXPECT_FALSE(mixer->isPlaying(static_cast<VoiceId>(0xFFFFFFFFu)));
  mixer->stop(static_cast<VoiceId>(0xFFFFFFFFu));
  mixer->advance(std::numeric_limits<double>::quiet_NaN());
  mixer->advance(-5.0);
  EXPECT_DOUBLE_EQ(mixer->clipDuration(half), 0.5);
  EXPECT_DOUBLE_EQ(mixer->clipDuration(ClipId::None), 0.0);
}

TEST_F(AudioMixerSilent, FullVoiceTableReplacesTheOldestOneShotButNeverALoop) {
  std::vector<VoiceId> loops;
  for (int i = 0; i < AudioMixer::kMaxVoices - 1; ++i) loops.push_back(mixer->play(half, 1.0f, true));
  const VoiceId oldShot = mixer->play(half);
  const VoiceId newShot = mixer->play(half);  // takes the one-shot's slot
  EXPECT_NE(newShot, VoiceId::None);
  EXPECT_FALSE(mixer->isPlaying(oldShot));
  EXPECT_TRUE(mixer->isPlaying(newShot));
  for (VoiceId v : loops) EXPECT_TRUE(mixer->isPlaying(v));

  mixer->stop(newShot);
  ASSERT_NE(mixer->play(half, 1.0f, true), VoiceId::None);
  EXPECT_EQ(mixer->play(half), VoiceId::None);  // all slots loop
  EXPECT_EQ(mixer->playingCount(), AudioMixer::kMaxVoices);
  mixer->stopAll();
  EXPECT_EQ(mixer->playingCount(), 0);
}

TEST_F(AudioMixerSilent, MixAppliesVoiceAndMasterVolumeSumsAndClamps) {
  const VoiceId v = mixer->play(half, 0.5f, true);
  mixer->setMasterVolume(0.5f);
  float out[2 * 8];
  mixer->mix(out, 8);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.125f);

  mixer->setMasterVolume(7.0f);  // clamped to 1
  EXPECT_FLOAT_EQ(mixer->masterVolume(), 1.0f);
  mixer->setVolume(v, 3.0f);
  mixer->play(half, 3.0f, true);
  mixer->mix(out, 8);  // the gain ramps within this block towards 3.0 x 0.5 x 2
  mixer->mix(out, 8);
  for (float s : out) EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_EQ(mixer->mixedFrames(), 24u);
}

TEST_F(AudioMixerSilent, BusVolumeScalesOnlyItsOwnVoicesIncludingPlayingOnes) {
  mixer->play(half, 0.5f, true, 1.0f, AudioBus::Music);  // 0.25 before buses
  float out[2 * 8];
  mixer->setBusVolume(AudioBus::Effects, 0.0f);  // the music must not follow the effects bus
  mixer->mix(out, 8);
  EXPECT_FLOAT_EQ(out[15], 0.25f);
  mixer->setBusVolume(AudioBus::Music, 0.5f);
  mixer->mix(out, 8);  // ramps within this block
  mixer->mix(out, 8);
  EXPECT_FLOAT_EQ(out[15], 0.125f);
  mixer->play(half, 1.0f, true);  // an effect: silent while its bus is at 0
  mixer->mix(out, 8);
  EXPECT_FLOAT_EQ(out[15], 0.125f);
  mixer->setBusVolume(AudioBus::Music, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(mixer->busVolume(AudioBus::Music), 0.0f);
  mixer->setBusVolume(AudioBus::Effects, 9.0f);
  EXPECT_FLOAT_EQ(mixer->busVolume(AudioBus::Effects), 1.0f);
}

TEST_F(AudioMixerSilent, MixResamplesClipRateAndPitchAndStopsAtTheClipEnd) {
  // 100 samples at 22050 Hz last 200 output frames; at pitch 2, 100.
  const ClipId slow = mixer->addClip(std::vector<float>(100, 0.25f), kRate / 2);
  for (float pitch : {1.0f, 2.0f}) {
    SCOPED_TRACE(pitch);
    const int frames = static_cast<int>(200 / pitch);
    mixer->play(slow, 1.0f, false, pitch);
    std::vector<float> out(2 * 300);
    mixer->mix(out.data(), 300);
    EXPECT_FLOAT_EQ(out[2 * (frames - 3)], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * (frames + 2)], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 299 + 1], 0.0f);
    mixer->stopAll();
  }
}

TEST_F(AudioMixerSilent, NonFiniteSamplesAreSilenced) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ClipId bad = mixer->addClip({nan, std::numeric_limits<float>::infinity(), 0.5f, nan}, kRate);
  mixer->play(bad, 1.0f, true);
  float out[2 * 16];
  mixer->mix(out, 16);
  for (float s : out) EXPECT_TRUE(std::isfinite(s));
}

/// Waits, with a generous deadline, until the device's callback has rendered `frames` more frames,
/// driving the main-thread side meanwhile so both threads touch the voices at once.
bool renderWhileDriving(AudioMixer& mixer, ClipId clip, std::uint64_t frames) {
  const std::uint64_t target = mixer.mixedFrames() + frames;
  const VoiceId loop = mixer.play(clip, 0.5f, true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int step = 0;
  while (mixer.mixedFrames() < target) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    mixer.setPitch(loop, 0.5f + static_cast<float>(step % 10) * 0.2f);
    mixer.setVolume(loop, static_cast<float>(step % 3) * 0.4f);
    const VoiceId shot = mixer.play(clip, 1.0f, false, 3.0f);
    mixer.advance(0.01);
    if (step % 4 == 0) mixer.stop(shot);
    ++step;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  mixer.stopAll();
  return true;
}

TEST(AudioMixerDevice, MixesThroughTheDummyDriver) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto mixer = AudioMixer::createWithDevice();
  ASSERT_TRUE(mixer->hasDevice()) << mixer->diagnostic();
  EXPECT_EQ(mixer->driverName(), "dummy");
  EXPECT_EQ(mixer->diagnostic(), "");
  const ClipId clip = mixer->addClip(constant(0.3f, 0.2), kRate);
  EXPECT_TRUE(renderWhileDriving(*mixer, clip, 8192));
}

TEST(AudioMixerDevice, FallsBackToTheDummyDriverAndSaysSo) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto mixer = AudioMixer::createWithDevice();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(mixer->hasDevice()) << mixer->diagnostic();
  EXPECT_EQ(mixer->driverName(), "dummy");
  EXPECT_NE(mixer->diagnostic().find("dummy"), std::string::npos) << mixer->diagnostic();
  const ClipId clip = mixer->addClip(constant(0.3f, 0.2), kRate);
  EXPECT_TRUE(renderWhileDriving(*mixer, clip, 4096));
}

TEST(AudioMixerDevice, VoicesEndInGameTimeWhateverTheDeviceRendered) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto mixer = AudioMixer::createWithDevice();
  const ClipId clip = mixer->addClip(constant(0.3f, 0.5), kRate);
  const VoiceId v = mixer->play(clip);
  mixer->advance(0.4);
  EXPECT_TRUE(mixer->isPlaying(v));
  mixer->advance(0.2);
  EXPECT_FALSE(mixer->isPlaying(v));
}

}  // namespace
}  // namespace tc

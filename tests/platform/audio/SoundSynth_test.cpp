#include "platform/audio/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tc {
namespace {

constexpr int kRate = SoundSynth::kDefaultRate;

double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

/// Dominant frequency over [from, to) seconds, from rising zero crossings.
double pitchHz(const std::vector<float>& s, double from, double to) {
  const auto a = static_cast<std::size_t>(from * kRate);
  const auto b = static_cast<std::size_t>(to * kRate);
  int crossings = 0;
  for (std::size_t i = a + 1; i < b; ++i) crossings += s[i - 1] < 0.0f && s[i] >= 0.0f;
  return crossings / (to - from);
}

/// Signal power at `hz` (Goertzel).
double powerAt(const std::vector<float>& s, double hz) {
  const double w = 2.0 * 3.14159265358979 * hz / kRate;
  double prev = 0.0, prev2 = 0.0;
  for (float x : s) {
    const double next = x + 2.0 * std::cos(w) * prev - prev2;
    prev2 = prev;
    prev = next;
  }
  return prev * prev + prev2 * prev2 - 2.0 * std::cos(w) * prev * prev2;
}

TEST(SoundSynth, EverySoundIsAudibleBoundedAndDeterministic) {
  ASSERT_EQ(SoundSynth::catalogue().size(), 11u);
  for (const SoundSynth::Sound& sound : SoundSynth::catalogue()) {
    SCOPED_TRACE(std::string(sound.name));
    const std::vector<float> a = sound.make(kRate);
    ASSERT_FALSE(a.empty());
    float peak = 0.0f;
    for (float s : a) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.2f);
    EXPECT_EQ(a, sound.make(kRate));
    EXPECT_EQ(SoundSynth::find(sound.name), &sound);
    // Other rates keep the duration.
    const std::vector<float> low = sound.make(kRate / 2);
    EXPECT_NEAR(static_cast<double>(low.size()) * 2.0, static_cast<double>(a.size()), 2.0);
  }
  EXPECT_EQ(SoundSynth::find("nope"), nullptr);
  EXPECT_TRUE(SoundSynth::find("music")->loop);
  EXPECT_TRUE(SoundSynth::find("engine")->loop);
  EXPECT_FALSE(SoundSynth::find("crash")->loop);
}

TEST(SoundSynth, LoopsJoinWithoutAClick) {
  for (const char* name : {"music", "engine"}) {
    SCOPED_TRACE(name);
    const std::vector<float> s = SoundSynth::find(name)->make(kRate);
    // The step across the loop point is no bigger than the steps inside the sound.
    std::vector<float> steps;
    for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float typicalLargeStep = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.front() - s.back()), typicalLargeStep);
  }
}

TEST(SoundSynth, MusicLastsEightToSixteenSeconds) {
  const double seconds = static_cast<double>(SoundSynth::music(kRate).size()) / kRate;
  EXPECT_GE(seconds, 8.0);
  EXPECT_LE(seconds, 16.0);
}

TEST(SoundSynth, TonesHaveTheirPitchAndShape) {
  const std::vector<float> beep = SoundSynth::countdownBeep(kRate);
  EXPECT_NEAR(pitchHz(beep, 0.01, 0.15), 880.0, 30.0);

  const std::vector<float> start = SoundSynth::startSound(kRate);
  EXPECT_GT(pitchHz(start, 0.2, 0.45), 1.3 * pitchHz(start, 0.01, 0.1));  // rising

  const std::vector<float> engine = SoundSynth::engineHum(kRate);
  const double hum = powerAt(engine, SoundSynth::kEngineHumHz);
  for (double off : {0.75, 1.25, 1.5})
    EXPECT_GT(hum, 10.0 * powerAt(engine, off * SoundSynth::kEngineHumHz)) << off;

  const std::vector<float> crash = SoundSynth::crash(kRate);
  const std::size_t tenth = crash.size() / 10;
  EXPECT_GT(rms(crash, 0, tenth), 5.0 * rms(crash, crash.size() - tenth, crash.size()));
  EXPECT_LT(std::abs(crash.back()), 1e-3f);  // ends in silence, no click when it stops
}

}  // namespace
}  // namespace tc

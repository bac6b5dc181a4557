/*
 * Checks the engine note, the wind and a rival's fading engine, partly by reading EngineSound's
 * values and partly by listening to the mix. Frames move the bike and let the component update its
 * sound; the test renders the mix itself, half a second at a time, through pitchHeard. Frames must
 * therefore run first, and what is heard belongs to the state they left. Measuring pitch and level
 * from the samples catches a value that is computed but never reaches the mixer.
 */
#include "platform/packages/EngineSound.h"

#include <gtest/gtest.h>

#include <vector>

#include "PackagesTestScene.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/MixerSoundBank.h"
#include "platform/core/Time.h"

namespace tc::test {
namespace {

/// The player's bike with its engine note, mixed by a real mixer (no device: the test renders).
class EngineSoundTest : public PackagesScene {
 protected:
  void SetUp() override {
    PackagesScene::SetUp();
    mixer = AudioMixer::createSilent();
    bank = std::make_unique<MixerSoundBank>(*mixer);
    engine->setService<SoundBank>(bank.get());
    b = &bike();
    note = &b->gameObject().addComponent<EngineSound>();
    GameObject& src = scene->createObject("engine", &b->gameObject());
    note->source = &src.addComponent<AudioSource>();
    note->source->clip = "engine";
  }
  void TearDown() override {
    // The engine goes first because it was given a bare pointer to the bank, and the bank goes
    // before the mixer it was built on.
    engine.reset();
    bank.reset();
    mixer.reset();
  }
  /// The repeat rate of the next half second of the mix, Hz: the strongest autocorrelation
  /// peak between 1/400 s and 1/12 s, past the first dip below zero.
  double pitchHeard(double* rms = nullptr) {
    const int n = AudioMixer::kOutputRate / 2;
    std::vector<float> st(2 * static_cast<size_t>(n));
    mixer->mix(st.data(), n);
    std::vector<float> m(static_cast<size_t>(n));
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      // The mix is interleaved stereo, so this keeps one channel only.
      m[i] = st[2 * i];
      sum += m[i] * m[i];
    }
    if (rms) *rms = std::sqrt(sum / n);
    int best = 0;
    double bestScore = -1e30;
    bool dipped = false;
    for (int lag = AudioMixer::kOutputRate / 400; lag <= AudioMixer::kOutputRate / 12; ++lag) {
      double c = 0;
      // Longer lags sum fewer products, n - lag of them, so among a steady note's peaks at one,
      // two or three periods the shortest tends to win, which gives the pitch itself and not a
      // half or a third of it.
      for (int i = 0; i + lag < n; ++i) c += m[i] * m[i + lag];
      // At small lags the signal still resembles itself and scores high without repeating; waiting
      // for a negative sum skips that slope. A mix that never dips, such as silence, returns 0.
      dipped = dipped || c < 0;
      if (dipped && c > bestScore) bestScore = c, best = lag;
    }
    return best ? static_cast<double>(AudioMixer::kOutputRate) / best : 0.0;
  }
  std::unique_ptr<AudioMixer> mixer;
  std::unique_ptr<MixerSoundBank> bank;
  BikeController* b = nullptr;
  EngineSound* note = nullptr;
};

TEST_F(EngineSoundTest, ThePitchAndLoudnessRiseWithSpeedAndTheThrottle) {
  note->windVolume = 0;  // the note alone, for the pitch heard
  b->setControls(0, 0);
  seconds(0.5);
  double idleRms = 0, fastRms = 0;
  double idle = pitchHeard(&idleRms);
  float idlePitch = note->pitch();
  EXPECT_NEAR(idlePitch, note->idlePitch, 1e-3f);

  b->setControls(1, 0);
  std::vector<double> heard;
  for (int i = 0; i < 3; ++i) {
    seconds(2);
    heard.push_back(pitchHeard(&fastRms));
  }
  EXPECT_GT(heard[0], idle + 10);
  EXPECT_GT(heard[1], heard[0]);
  EXPECT_GT(heard[2], heard[1]);
  // The note heard moves by the pitch asked for.
  EXPECT_NEAR(heard[2] / idle, note->pitch() / idlePitch, 0.08 * note->pitch() / idlePitch);
  EXPECT_GT(fastRms, 1.5 * idleRms) << "louder at speed with the throttle open";

  // The clock standing (pause, a failed level) silences it.
  Time::setTimeScale(0);
  frames(2);
  double pausedRms = 1;
  pitchHeard(&pausedRms);
  // Overwrites the first reading, so any sound still dying away in that half second does not
  // count.
  pitchHeard(&pausedRms);
  EXPECT_LT(pausedRms, 1e-4);
  Time::setTimeScale(1);
}

TEST_F(EngineSoundTest, TheWindRisesWithSpeedOnTheRidersBikeOnly) {
  note->source->clip = "";  // the wind alone in the mix
  b->setControls(0, 0);
  seconds(0.5);
  double stillRms = 1, halfRms = 0, topRms = 0;
  pitchHeard(&stillRms);
  EXPECT_EQ(note->windLoudness(), 0.0f) << "no wind at a standstill";
  b->setControls(1, 0);
  while (b->speed() < 0.5f * b->topSpeed) frames(1);
  float half = note->windLoudness();
  pitchHeard(&halfRms);
  seconds(8);
  float top = note->windLoudness();
  pitchHeard(&topRms);
  // Half the top speed gives 0.5 x 0.5 = 0.25 of the full wind.
  EXPECT_NEAR(half, note->windVolume * 0.25f, 0.03f) << "by the square of the speed";
  EXPECT_NEAR(top, note->windVolume, 0.03f);
  EXPECT_LT(stillRms, 1e-3);
  // By the same law the wind grows about fourfold from half to top speed, so asking for twice
  // leaves a wide margin.
  EXPECT_GT(topRms, 2.0 * halfRms) << "heard louder";

  Time::setTimeScale(0);
  frames(2);
  EXPECT_EQ(note->windLoudness(), 0.0f) << "silent while the clock stands";
  Time::setTimeScale(1);

  // A rival's engine carries no wind.
  GameObject& rival = vehicle("rival", {0, 0, 10});
  rival.addComponent<CarController>();
  auto& rivalNote = rival.addComponent<EngineSound>();
  rivalNote.byDistance = true;
  frames(2);
  EXPECT_EQ(rivalNote.windLoudness(), 0.0f);
}

TEST_F(EngineSoundTest, ARivalsEngineFadesWithItsDistanceFromThePlayer) {
  // The player's bike stands at the origin, so the rival's z is its distance: 10, 40, then 200 m.
  GameObject& rival = vehicle("rival", {0, 0, 10});
  rival.addComponent<CarController>();
  auto& rivalNote = rival.addComponent<EngineSound>();
  rivalNote.byDistance = true;
  GameObject& src = scene->createObject("rivalEngine", &rival);
  rivalNote.source = &src.addComponent<AudioSource>();
  rivalNote.source->clip = "engine";
  frames(2);
  float near = rivalNote.volume();
  rival.getComponent<Rigidbody>()->teleport({0, 0, 40}, glm::quat(1, 0, 0, 0));
  frames(2);
  float far = rivalNote.volume();
  rival.getComponent<Rigidbody>()->teleport({0, 0, 200}, glm::quat(1, 0, 0, 0));
  frames(2);
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0.0f);
  EXPECT_EQ(rivalNote.volume(), 0.0f) << "out of hearing";
}

}  // namespace
}  // namespace tc::test

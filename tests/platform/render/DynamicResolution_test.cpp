// The automatic render scale against modelled frames: a frame's busy time is a fixed part plus a
// part that goes with the number of pixels (scale squared), as on a software rasteriser.
#include "platform/render/DynamicResolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tc {
namespace {

constexpr double kBudget = 1.0 / 60.0;

/// Busy seconds of a frame drawn at `scale`.
using Cost = std::function<double(float scale)>;

Cost pixels(double fixedMs, double fullScaleMs) {
  return [=](float s) { return (fixedMs + fullScaleMs * s * s) / 1000.0; };
}

struct Ride {
  float settled = 0;
  int changesLate = 0;  ///< scale changes in the second half of the run
  float lowest = 1;
};

Ride ride(DynamicResolution& d, const Cost& cost, int frames) {
  Ride r;
  float last = d.scale();
  for (int i = 0; i < frames; ++i) {
    const float s = d.frame(cost(d.scale()), kBudget);
    if (s != last && i >= frames / 2) ++r.changesLate;
    r.lowest = std::min(r.lowest, s);
    last = s;
  }
  r.settled = d.scale();
  return r;
}

TEST(DynamicResolution, SettlesOnTheLargestScaleThatFitsAndStaysThere) {
  struct Case {
    const char* name;
    double fixedMs, fullMs;
    float lowestFit, highestFit;  ///< where it may settle
  };
  const Case cases[] = {
      {"light: full scale fits", 2, 8, 1.0f, 1.0f},
      {"1080p on two cores: about 0.7", 3, 26, 0.6f, 0.75f},
      {"pixels alone, twice the budget", 0, 33, 0.55f, 0.7f},
      {"does not fit even at the smallest scale", 12, 40, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicResolution d;
    const Ride r = ride(d, pixels(c.fixedMs, c.fullMs), 6000);
    EXPECT_GE(r.settled, c.lowestFit - 1e-4f);
    EXPECT_LE(r.settled, c.highestFit + 1e-4f);
    EXPECT_EQ(r.changesLate, 0) << "no swinging once settled";
    EXPECT_GE(r.lowest, 0.5f);
    if (c.highestFit < 1.0f && c.lowestFit > 0.5f) {
      EXPECT_LE(pixels(c.fixedMs, c.fullMs)(r.settled), DynamicResolution::kHigh * kBudget);
    }
  }
}

TEST(DynamicResolution, ComesBackUpWhenTheLoadGoesAndIgnoresAHitch) {
  DynamicResolution d;
  ride(d, pixels(2, 40), 600);
  EXPECT_EQ(d.scale(), 0.5f);
  const Ride back = ride(d, pixels(2, 6), 3000);
  EXPECT_FLOAT_EQ(back.settled, 1.0f);

  // One long frame in every window (a scene load, a page fault) moves nothing.
  DynamicResolution steady;
  int frame = 0;
  const Ride r = ride(
      steady, [&](float s) { return ++frame % 12 == 0 ? 0.2 : pixels(2, 8)(s); }, 1200);
  EXPECT_FLOAT_EQ(r.lowest, 1.0f);
}

TEST(DynamicResolution, AStepUpThatNeverFitsIsRetriedLessAndLessOften) {
  // Frames fit at 0.8 and below, and blow the budget above it whatever the pixels.
  DynamicResolution d;
  int raises = 0;
  float last = d.scale();
  for (int i = 0; i < 20000; ++i) {
    const float s = d.frame(d.scale() > 0.801f ? 0.025 : 0.009, kBudget);
    if (s > last) ++raises;
    last = s;
  }
  // With a fixed holdoff of one second this would be about 330 raises.
  EXPECT_LE(raises, 40);
  EXPECT_GE(raises, 1) << "it still tries";
}

TEST(DynamicResolution, NonsenseMeasuresAreIgnoredAndBoundsHold) {
  DynamicResolution d({0.6f, 0.9f, 0.1f});
  EXPECT_FLOAT_EQ(d.scale(), 0.9f);
  for (int i = 0; i < 200; ++i) {
    d.frame(std::numeric_limits<double>::quiet_NaN(), kBudget);
    d.frame(-1.0, kBudget);
    d.frame(0.05, 0.0);
    d.frame(std::numeric_limits<double>::infinity(), kBudget);
  }
  EXPECT_FLOAT_EQ(d.scale(), 0.9f);
  ride(d, pixels(0, 200), 600);
  EXPECT_NEAR(d.scale(), 0.6f, 1e-5f);
  d.reset();
  EXPECT_FLOAT_EQ(d.scale(), 0.9f);
}

}  // namespace
}  // namespace tc

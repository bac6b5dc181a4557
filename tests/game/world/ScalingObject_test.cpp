/*
 * Checks a component that scales its object between two limits, given as factors of the scale the
 * object had at the start. Most cases set the limits, step the engine and compare the object's
 * scale or the current factor; the last calls the size change directly, without running a frame.
 */
#include "game/world/ScalingObject.h"

#include <algorithm>

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"

namespace tc::test {

using ScalingObjectTest = SceneEffectsFixture;

TEST_F(ScalingObjectTest, PulsesBetweenItsLimitsWithoutEnd) {
  GameObject& o = make("badge");
  o.transform().localScale = {2, 2, 2};
  o.addComponent<ScalingObject>();
  // Growth of 0.8 per second along the scale vector; the 0.4 x sqrt(3) gap takes about 0.87 s.
  float lo = 100, hi = 0;
  int turns = 0;
  bool growing = true;
  float last = 2;
  for (int i = 0; i < 60 * 8; ++i) {
    frames(1);
    const float s = o.transform().localScale.x;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
    // True when the size moved against the current direction; an unchanged size counts as no turn.
    if ((s < last) == growing && s != last) {
      growing = !growing;
      ++turns;
    }
    last = s;
  }
  EXPECT_FLOAT_EQ(lo, 2.0f);
  EXPECT_NEAR(hi, 2.4f, 1e-5f);
  EXPECT_GE(turns, 7);  // about 4.6 swings in 8 s, each with two turns
}

TEST_F(ScalingObjectTest, StartSizeScalesTheBase) {
  GameObject& o = make("badge");
  o.transform().localScale = {1, 2, 3};
  auto& s = o.addComponent<ScalingObject>();
  s.startSize = 1.1f;
  // The upper limit equals the start size, so the first frame cannot grow past 1.1, and y becomes
  // 2 x 1.1 = 2.2.
  s.maxSize = 1.1f;
  frames(1);
  EXPECT_EQ(s.baseScale, glm::vec3(1, 2, 3));
  EXPECT_NEAR(o.transform().localScale.y, 2.2f, 1e-5f);
}

TEST_F(ScalingObjectTest, EqualLimitsHoldTheSizeAndStillChangeSizeEveryFrame) {
  GameObject& o = make("badge");
  auto& s = o.addComponent<ScalingObject>();
  s.minSize = 1.2f;
  s.maxSize = 1.2f;
  s.startSize = 1.2f;
  frames(1);
  for (int i = 0; i < 30; ++i) {
    s.currScale = 5;  // ChangeSize clamps it back each frame
    frames(1);
    EXPECT_FLOAT_EQ(s.currScale, 1.2f);
    EXPECT_NEAR(o.transform().localScale.x, 1.2f, 1e-6f);
  }
}

TEST_F(ScalingObjectTest, ChangeSizeStepsStraightToALimit) {
  GameObject& o = make("badge");
  auto& s = o.addComponent<ScalingObject>();
  s.minSize = 0.5f;
  s.maxSize = 3.0f;
  s.currScale = 1;
  s.ChangeSize(false);
  // One call moves the factor by 1 and clamps it: 1 to 0 gives 0.5, then 1.5, then 2.5, and 3.5
  // gives 3.
  EXPECT_FLOAT_EQ(s.currScale, 0.5f);
  s.ChangeSize(true);
  EXPECT_FLOAT_EQ(s.currScale, 1.5f);
  s.ChangeSize(true);
  s.ChangeSize(true);
  EXPECT_FLOAT_EQ(s.currScale, 3.0f);
}

}  // namespace tc::test

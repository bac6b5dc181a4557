#include "game/world/DoneSceneFadeInOut.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class DoneSceneFadeInOutTest : public SceneEffectsFixture {
 protected:
  GameObject* overlay = nullptr;
  UIImage* image = nullptr;
  DoneSceneFadeInOut* fade = nullptr;
  /// An overlay whose image starts opaque red; the fader sits on another object.
  void build(bool toggleFade, float fadeSpeed2 = 0.01f) {
    overlay = &make("fadingImg");
    image = &overlay->addComponent<UIImage>();
    image->color = {1, 0, 0, 1};
    // Fields are set before the fader wakes, as the scene loader does.
    GameObject& holder = make("fader");
    holder.setActive(false);
    fade = &holder.addComponent<DoneSceneFadeInOut>();
    fade->image = overlay;
    fade->toggleFade = toggleFade;
    fade->fadeSpeed2 = fadeSpeed2;
    holder.setActive(true);
  }
};

TEST_F(DoneSceneFadeInOutTest, TransparentAtLoadThenDarkensTowardsBlackAndNeverEnds) {
  build(false);
  frames(1);
  // Woke transparent, keeping its colour, then one frame towards black by 4 x 1/60 x 0.01.
  const float f = 4.0f / 60 * 0.01f;
  EXPECT_NEAR(image->color.r, 1 - f, 1e-5f);
  EXPECT_NEAR(image->color.a, f, 1e-5f);
  EXPECT_TRUE(image->enabled());
  fade->fadeSpeed2 = 1;  // a visible rate: 4 per second
  seconds(30);
  EXPECT_GT(image->color.a, 0.999f);
  EXPECT_TRUE(image->enabled());
  EXPECT_TRUE(overlay->activeSelf());
}

TEST_F(DoneSceneFadeInOutTest, FadeToClearDisablesTheImageTheFirstFrameAlphaIsAtMostFiveHundredths) {
  build(false, 1);
  seconds(5);
  ASSERT_GT(image->color.a, 0.9f);
  fade->toggleFade = true;
  fade->fadeSpeed = 10;
  float before = image->color.a;
  for (int i = 0; i < 600 && image->enabled(); ++i) {
    before = image->color.a;
    frames(1);
  }
  ASSERT_FALSE(image->enabled());
  // The frame that crossed 0.05 disabled it: the frame before was still above.
  EXPECT_GT(before, 0.05f);
  EXPECT_EQ(image->color, glm::vec4(0, 0, 0, 0));
}

TEST_F(DoneSceneFadeInOutTest, FadeToClearActivatesTheImageObjectButFadeToBlackDoesNot) {
  build(false, 1);
  overlay->setActive(false);
  seconds(1);
  EXPECT_FALSE(overlay->activeSelf());
  fade->toggleFade = true;
  frames(1);
  EXPECT_TRUE(overlay->activeSelf());
}

TEST_F(DoneSceneFadeInOutTest, NothingMovesAtTimeScaleZero) {
  build(false, 1);
  seconds(0.5);
  const glm::vec4 held = image->color;
  Time::setTimeScale(0);
  seconds(2);
  EXPECT_EQ(image->color, held);
  fade->toggleFade = true;
  seconds(2);
  EXPECT_EQ(image->color, held);
  EXPECT_TRUE(image->enabled());
}

}  // namespace tc::test

/*
 * Exercises Fade, which eases the alpha of the UIImage on its own object towards targetAlpha each
 * frame and removes that object after one second. Without an image it logs an error once and
 * leaves the object in place.
 */
#include "game/world/Fade.h"

#include "game/world/SceneEffectsFixture.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

using FadeTest = SceneEffectsFixture;

TEST_F(FadeTest, WithoutAnImageLogsOnceAndStays) {
  GameObject& o = make("splashFade");
  o.addComponent<Fade>().FadeRate = 2;
  seconds(3);
  EXPECT_EQ(countLog("Error: No image on splashFade"), 1);
  EXPECT_FALSE(o.isDestroyed());
  EXPECT_EQ(scene->find("splashFade"), &o);
}

TEST_F(FadeTest, EasesAlphaTowardsTransparentAndRemovesItsObjectAfterOneSecond) {
  GameObject& o = make("flash");
  auto& img = o.addComponent<UIImage>();
  img.color = {0.2f, 0.4f, 0.6f, 1};
  auto& fade = o.addComponent<Fade>();
  fade.FadeRate = 3;
  fade.targetAlpha = 1;  // start aims at transparent whatever the scene set
  frames(2);
  EXPECT_FLOAT_EQ(fade.targetAlpha, 0);
  EXPECT_LT(img.color.a, 1);
  EXPECT_EQ(glm::vec3(img.color), glm::vec3(0.2f, 0.4f, 0.6f));
  const float a = img.color.a;
  frames(1);
  // One frame covers 1/60 s, so a rate of 3 closes 0.05 of the remaining gap and leaves 0.95 of
  // the alpha.
  EXPECT_NEAR(img.color.a, a * (1 - 3.0f / 60), 1e-5f);
  seconds(0.9);
  EXPECT_EQ(scene->find("flash"), &o);
  seconds(0.1);
  EXPECT_EQ(scene->find("flash"), nullptr);
}

TEST_F(FadeTest, FadeInAimsAtOpaque) {
  GameObject& o = make("flash");
  auto& img = o.addComponent<UIImage>();
  img.color.a = 0;
  auto& fade = o.addComponent<Fade>();
  fade.FadeRate = 6;
  // This frame lets start run first; its transparent target would otherwise overwrite the one
  // FadeIn sets.
  frames(1);
  fade.FadeIn();
  frames(30);
  EXPECT_GT(img.color.a, 0.9f);
  fade.FadeOut();
  EXPECT_FLOAT_EQ(fade.targetAlpha, 0);
}

}  // namespace tc::test

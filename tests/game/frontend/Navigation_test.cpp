#include "FrontendFixture.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class NavigationTest : public FrontendFixture {};

// Every control a player can press does something: a pressable button without a binding would
// be a dead end. (The cross-promotion panels' own controls are checked with them.)
TEST_F(NavigationTest, EveryPressableControlIsBound) {
  for (const char* scene : {"Splash", "MainMenu", "CharacterSelection", "VehicleSelection", "LevelSelection",
                            "CutScene", "ModeSelection"}) {
    SCOPED_TRACE(scene);
    start(scene);
    int buttons = 0;
    engine().activeScene()->forEach(
        [&](GameObject& o) {
          for (auto& c : o.components()) {
            auto* b = dynamic_cast<Button*>(c.get());
            if (!b || !b->interactable) continue;
            ++buttons;
            EXPECT_FALSE(b->onClick.empty()) << o.name();
          }
        },
        true);
    if (std::string(scene) != "Splash") {
      EXPECT_GT(buttons, 0);
    }
    TearDown();
  }
}

TEST_F(NavigationTest, CrossPromotionReturnsAfterALevelWasStarted) {
  start("MainMenu");
  frame();
  EXPECT_TRUE(shown("bigLocalAd"));
  actNow("press levelsButton");
  actNow("call LevelSelection.toMainMenu");
  frame();
  EXPECT_FALSE(shown("bigLocalAd"));
  actNow("press levelsButton");
  frame();
  act(0, "press level1");
  runFor(4.5);
  ASSERT_EQ(activeScene(), "GamePlay");
  act(0, "call GamePlayManager.toMainMenu");
  runFor(3.5);
  ASSERT_EQ(activeScene(), "MainMenu");
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(shown("smallLocalAd"));
}

// A fresh install's main menu shows the shipped promotion (its picture, words and link from
// content/); closed, it comes back from the menu's "Featured" control.
TEST_F(NavigationTest, TheShippedPromotionShowsAndFeaturedBringsItBack) {
  start("MainMenu");
  runFor(0.2);
  GameObject* image = object("bigLocalAd")->child(0)->child(0);
  ASSERT_TRUE(shown("bigLocalAd"));
  auto* picture = image->getComponent<UIImage>();
  ASSERT_TRUE(picture->enabled() && picture->picture) << "the shipped picture did not show";
  EXPECT_EQ(picture->picture->width, 720);
  EXPECT_TRUE(image->getComponent<Button>()->interactable);
  image->child(0)->child(2)->getComponent<Button>()->press();  // the close control
  EXPECT_FALSE(shown("bigLocalAd"));
  actNow("press featuredButton");
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(picture->enabled());
  image->getComponent<Button>()->press();
  const auto urls = lines("url");
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0]["url"], "https://throttle-city.example.org/rally");
}

}  // namespace tc::test

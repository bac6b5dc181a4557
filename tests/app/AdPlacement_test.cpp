// Where the networks' banners and the frame-rate readout sit, against every shipped screen and the
// panels over it: no control and no text of what the player sees may lie under the banner (up on
// every screen once the networks started), under the readout (on every screen when turned on) or
// under the medium rectangle (up behind the loading screens and the level's panels). The readout
// is checked against controls only: a text's rectangle spans its whole line (titles the screen's
// width) while its words sit centred, so it would be no test of what the readout covers. The 2D layer is
// letterboxed into the window, so the reference layout checked here is what a 1280x720, 16:10 or 4:3 window
// shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AdOverlay.h"
#include "app/FpsReadout.h"
#include "game/play/GamePlayManager.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConfig.h"
#include "game/state/GameConstants.h"
#include "platform/core/Engine.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/sdk/AdTypes.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

bool overlaps(const glm::vec4& a, const glm::vec4& b) {
  return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

bool isAncestor(const UiLayout& layout, int maybe, int node) {
  for (int p = layout.nodes()[static_cast<size_t>(node)].parent; p >= 0;
       p = layout.nodes()[static_cast<size_t>(p)].parent)
    if (p == maybe) return true;
  return false;
}

/// A later, mostly opaque image over the node's centre hides it from the player.
bool hidden(const UiLayout& layout, int i) {
  const auto& nodes = layout.nodes();
  const glm::vec4 r = nodes[static_cast<size_t>(i)].rect;
  const glm::vec2 c{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
  for (size_t j = static_cast<size_t>(i) + 1; j < nodes.size(); ++j) {
    const UiNode& n = nodes[j];
    if (!n.image || !n.image->enabled() || n.image->color.a < 0.8f ||
        isAncestor(layout, i, static_cast<int>(j)))
      continue;
    if (rectContains(layout.imageRect(n), c)) return true;
  }
  return false;
}

class AdPlacementTest : public GameFixture {
 protected:
  /// Names of the visible controls (and, with `texts`, texts) under `ad` in the scene as it is now.
  std::vector<std::string> under(const glm::vec4& ad, bool texts = true) {
    UiLayout layout;
    Scene* scenes[2] = {engine().activeScene(), &engine().persistentScene()};
    layout.build(scenes);
    std::vector<std::string> out;
    const auto& nodes = layout.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const UiNode& n = nodes[i];
      const bool text = texts && n.text && n.text->enabled() && !n.text->text.empty();
      // A click-anywhere catcher (the intro's skip) is no control a banner could hide.
      const bool wholeScreen = n.rect.z >= UiLayout::kWidth && n.rect.w >= UiLayout::kHeight;
      const bool control = n.button && n.button->enabled() && !wholeScreen;
      if ((text || control) && overlaps(n.rect, ad) && !hidden(layout, static_cast<int>(i)))
        out.push_back(n.object->name());
    }
    return out;
  }
  glm::vec4 banner() {
    const auto size =
        GameConfig::value<int>("/ads/bannerType", 0) == 1 ? sdk::AdSize::SmartBanner : sdk::AdSize::Banner;
    return AdOverlay::bannerRect(
        size, static_cast<sdk::AdPosition>(GameConfig::value<int>("/ads/bannerPosition1", 0)));
  }
  glm::vec4 mrec() {
    return AdOverlay::bannerRect(sdk::AdSize::MediumRectangle, sdk::AdPosition::BottomLeft);
  }

  /// Checks the screen as it starts, then with each of `panels` over it alone; `mrecPanels` are
  /// the states the medium rectangle shows in.
  void check(const std::vector<std::string>& panels, const std::vector<std::string>& mrecPanels) {
    const std::string scene = engine().activeScene()->name();
    EXPECT_EQ(under(banner()), std::vector<std::string>{}) << scene << " under the banner";
    EXPECT_EQ(under(FpsReadout::kRect, false), std::vector<std::string>{})
        << scene << " under the frame-rate readout";
    for (const std::string& p : panels) {
      GameObject* o = object(p);
      o->setActive(true);
      EXPECT_EQ(under(banner()), std::vector<std::string>{}) << scene << " + " << p << " under the banner";
      EXPECT_EQ(under(FpsReadout::kRect, false), std::vector<std::string>{})
          << scene << " + " << p << " under the frame-rate readout";
      for (const std::string& m : mrecPanels) {
        if (m == p) {
          EXPECT_EQ(under(mrec()), std::vector<std::string>{}) << scene << " + " << p << " under the mrec";
        }
      }
      o->setActive(false);
    }
  }
};

struct Screen {
  std::string scene;
  std::vector<std::string> panels, mrecPanels;
};

class MenuPlacementTest : public AdPlacementTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(MenuPlacementTest, MenusKeepTheAdSlotsFree) {
  launchScene(GetParam().scene);
  frame();
  check(GetParam().panels, GetParam().mrecPanels);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MenuPlacementTest,
    ::testing::Values(Screen{"MainMenu", {"exitPanel", "loading", "linkNotice"}, {"loading"}},
                      Screen{"CharacterSelection",
                             {"confirmationPanel", "completionPanel", "completionPanel2", "loading"},
                             {"loading"}},
                      Screen{"VehicleSelection", {}, {}},
                      Screen{"LevelSelection", {"lockedPanel", "loading", "selectionBtn"}, {"loading"}},
                      Screen{"ModeSelection", {}, {}}, Screen{"CutScene", {}, {}}),
    [](const ::testing::TestParamInfo<Screen>& info) { return info.param.scene; });

TEST_F(AdPlacementTest, LevelScreensKeepTheAdSlotsFree) {
  launchLevel(1);
  frame();
  const std::vector<std::string> panels = {
      "dialogBox",   "pausePanel",   "levelFailPanel", "levelCompletePanel", "unlockPanel",
      "rateUsPanel", "confirmPanel", "tutorialPanel",  "loadingPanel",       "objBox"};
  const std::vector<std::string> mrecPanels = {"pausePanel", "levelFailPanel", "levelCompletePanel",
                                               "loadingPanel"};
  object("tutorialPanel")->setActive(false);
  object("mainCanvas")->setActive(true);  // the riding display
  check(panels, mrecPanels);
}

// The options open over the pause panel, whose medium rectangle stays up; every page keeps clear
// of it and of the banner.
TEST_F(AdPlacementTest, OptionsOverThePausePanelKeepTheAdSlotsFree) {
  launchLevel(1);
  frame();
  object("tutorialPanel")->setActive(false);
  object("pausePanel")->setActive(true);
  object("optionsPanel")->setActive(true);
  const char* pages[] = {"optionsAudio", "optionsDisplay", "optionsGraphics", "optionsControls"};
  for (const char* page : pages) {
    for (const char* other : pages) object(other)->setActive(std::string(other) == page);
    EXPECT_EQ(under(mrec()), std::vector<std::string>{}) << page << " under the mrec";
    EXPECT_EQ(under(banner()), std::vector<std::string>{}) << page << " under the banner";
  }
}

/// Where the game's own navigation takes the medium rectangle: each level panel is brought up the
/// way play brings it up, then every way out of it is pressed and the game runs on into the next
/// screen. Whenever the rectangle is up, nothing the player can press or read lies under it.
class AdNavigationTest : public AdPlacementTest {
 protected:
  /// Where the medium rectangle is on screen now, if it is up.
  std::optional<glm::vec4> mrecUp() {
    sdk::AdNetworkOne* one = sdk::AdNetworkOne::current();
    if (!one) return std::nullopt;
    for (const sdk::VisibleBanner& b : one->visibleBanners())
      if (b.size.width == sdk::AdSize::MediumRectangle.width &&
          b.size.height == sdk::AdSize::MediumRectangle.height)
        return AdOverlay::bannerRect(b.size, b.position);
    return std::nullopt;
  }
  /// Closes a full-screen ad once it can be closed, as the player would.
  void closeFullScreenAds() {
    if (auto ad = AdOverlay::fullScreenAd(); ad && AdOverlay::closable(*ad)) {
      if (auto* one = sdk::AdNetworkOne::current()) one->closeCurrentAd();
      if (auto* two = sdk::AdNetworkTwo::current()) two->closeCurrentAd();
    }
  }
  /// Runs `seconds`, checking the rectangle's slot every frame; the first fault is reported.
  void follow(double seconds, const std::string& path) {
    const double until = now() + seconds;
    while (now() < until && !HasFailure()) {
      frame();
      closeFullScreenAds();
      const auto rect = mrecUp();
      if (!rect || AdOverlay::fullScreenAd()) continue;
      // On the menus it belongs to their loading screens alone: anywhere else it would stand
      // over whatever the player moves to next.
      const std::string scene = engine().activeScene()->name();
      if (scene != "GamePlay") {
        GameObject* loading = engine().find("loading");
        EXPECT_TRUE(loading && loading->activeInHierarchy())
            << path << ": still up in " << scene << " at " << now() << " s";
      }
      EXPECT_EQ(under(*rect), std::vector<std::string>{})
          << path << " in " << scene << " at " << now() << " s";
    }
  }
  /// Level 7 (no story) with `panel` brought up by `open`; the panel's controls as shown.
  std::vector<std::string> openPanel(const std::string& panel, const std::string& open) {
    // The ad services come with the main menu and stay for the session.
    launchScene("MainMenu");
    frame();
    VorlAdHandler::initializeSDK(true);  // as the consent panel's answer starts the networks
    runFor(2.0);
    GameConstants::activeLevel = 7;
    GameConstants::activeCharacter = 1;
    engine().loadScene("GamePlay");
    follow(6.0, "level 7");
    script("at " + std::to_string(now() + 0.05) + " call GamePlayManager." + open + "\n");
    follow(4.0, panel);
    std::vector<std::string> out;
    std::vector<GameObject*> stack{object(panel)};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (Button* b = o->getComponent<Button>(); b && b->enabled() && b->interactable)
        out.push_back(o->name());
      for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->child(i));
    }
    return out;
  }
};

TEST_F(AdNavigationTest, TheMediumRectangleNeverCoversTheNextScreen) {
  const std::pair<std::string, std::string> panels[] = {
      {"pausePanel", "pauseGame"}, {"levelFailPanel", "GameOver"}, {"levelCompletePanel", "LevelComplete"}};
  for (const auto& [panel, open] : panels) {
    const std::vector<std::string> ways = openPanel(panel, open);
    EXPECT_FALSE(ways.empty()) << panel;
    TearDown();
    for (const std::string& way : ways) {
      SCOPED_TRACE(panel + " > " + way);
      openPanel(panel, open);
      script("at " + std::to_string(now() + 0.05) + " press " + way + "\n");
      follow(8.0, panel + " > " + way);
      TearDown();
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tc::test

// The Options screen over the real main menu, headless: its rows step the settings within their
// ranges and show them as the player reads them.
#include "game/frontend/OptionsMenu.h"

#include "FrontendFixture.h"
#include "game/state/UserSettings.h"
#include "platform/core/Value.h"
#include "platform/ui/Widgets.h"

namespace tc::test {
namespace {

class OptionsMenuTest : public FrontendFixture {
 protected:
  void SetUp() override {
    start("MainMenu", {{"privacy", 1}});  // consent given: the back key opens the exit panel
    runFor(0.2);
    menu = engine().activeScene()->findObjectOfType<OptionsMenu>();
    settings = engine().service<UserSettings>();
    ASSERT_TRUE(menu && settings);
    menu->open();
    frame();
  }
  /// Presses "<" (dir < 0) or ">" `times` times on a row; returns what the row then shows.
  std::string step(const std::string& row, int dir, int times = 1) {
    for (int i = 0; i < times; ++i) dir < 0 ? menu->decrease(row) : menu->increase(row);
    return object(row + "Value")->getComponent<Text>()->text;
  }

  OptionsMenu* menu = nullptr;
  UserSettings* settings = nullptr;
};

TEST_F(OptionsMenuTest, RowsStepWithinTheirRangesAndShowWhatTheyHold) {
  struct Case {
    const char* row;
    int dir, times;
    const char* shown;
  };
  const Case cases[] = {
      {"music", -1, 3, "50 %"},
      {"music", -1, 9, "0 %"},
      {"master", 1, 4, "100 %"},
      {"vsync", 1, 1, "Off"},
      {"fps", 1, 1, "On"},
      {"quality", -1, 1, "Medium"},
      {"quality", -1, 5, "Low"},
      {"drawDistance", 1, 1, "350 m"},
      {"drawDistance", 1, 9, "1000 m"},
      {"drawDistance", -1, 9, "150 m"},
      {"aa", 1, 1, "Not offered"},
      {"deadZone", 1, 2, "30 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(step(c.row, c.dir, c.times), c.shown);
  }
  EXPECT_EQ(object("qualityValue")->getComponent<Text>()->text, "Custom") << "a detail changed by hand";
  EXPECT_EQ(step("quality", 1), "Low") << "from custom, '>' starts again at the lowest preset";
  EXPECT_FLOAT_EQ(object("musicSlider")->getComponent<Slider>()->value, 0.0f);
}

TEST_F(OptionsMenuTest, WindowSizesComeFromTheDisplaysListAndLeaveFullscreen) {
  settings->windowSizes = {{1920, 1080}, {1600, 900}, {1280, 720}};
  settings->set(Setting::Fullscreen, 1);
  EXPECT_EQ(step("windowSize", 1), "1600 x 900");
  EXPECT_EQ(settings->get(Setting::Fullscreen), 0);
  EXPECT_EQ(step("windowSize", 1, 3), "1920 x 1080");
  EXPECT_EQ(step("windowSize", -1, 5), "1280 x 720");
  settings->windowSizes.clear();  // headless: nothing to offer, nothing changes
  EXPECT_EQ(step("windowSize", 1), "1280 x 720");
}

TEST_F(OptionsMenuTest, ConflictsAreShownInRedAndResetToDefaultsClearsThem) {
  settings->bind(Action::Brake, Key::Up);
  menu->showTab(3);
  Text* brake = object("key.brakeValue")->getComponent<Text>();
  Text* throttle = object("key.throttleValue")->getComponent<Text>();
  EXPECT_EQ(brake->text, "Up (also Throttle)");
  EXPECT_EQ(throttle->text, "Up (also Brake)");
  EXPECT_NE(brake->color, Colors::white);
  menu->resetControls();
  EXPECT_EQ(brake->text, "Down");
  EXPECT_EQ(brake->color, Colors::white);
}

TEST_F(OptionsMenuTest, BackClosesTheScreenAndNotTheMenuBelowIt) {
  actNow("key back");
  EXPECT_FALSE(menu->isOpen());
  EXPECT_FALSE(shown("exitPanel"));
  actNow("key back");  // now the menu's own
  EXPECT_TRUE(shown("exitPanel"));
}

}  // namespace
}  // namespace tc::test

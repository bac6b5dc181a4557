// The Options screen over the real main menu, headless: its rows step the settings within their
// ranges and show them as the player reads them.
#include "game/frontend/OptionsMenu.h"

#include <SDL.h>

#include "FrontendFixture.h"
#include "game/state/UserSettings.h"
#include "platform/core/Value.h"
#include "platform/input/Input.h"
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
      // The low preset's automatic scale, then down through the percents and up past 100 %.
      {"renderScale", -1, 1, "100 %"},
      {"renderScale", -1, 9, "50 %"},
      {"renderScale", 1, 2, "70 %"},
      {"renderScale", 1, 9, "Auto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(step(c.row, c.dir, c.times), c.shown);
  }
  EXPECT_EQ(object("qualityValue")->getComponent<Text>()->text, "Custom") << "a detail changed by hand";
  EXPECT_EQ(step("quality", 1), "Low") << "from custom, '>' starts again at the lowest preset";
  EXPECT_FLOAT_EQ(object("musicSlider")->getComponent<Slider>()->value, 0.0f);
  settings->set(Setting::RenderScale, 75);  // stored between two steps
  EXPECT_EQ(step("renderScale", 1), "80 %");
  settings->set(Setting::RenderScale, 75);
  EXPECT_EQ(step("renderScale", -1), "70 %");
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

TEST_F(OptionsMenuTest, PadButtonsBindEvenTheConfirmAndBackButtons) {
  menu->showTab(3);
  std::vector<SDL_Event> pending;
  std::string repress;  // the control pad A presses in the same frame, as the UI does
  // Events land in the next frame, after the input's start of frame, as the window's would.
  engine().addHook(FramePhase::FrameStart, [&] {
    for (SDL_Event& e : pending) app().input().handleSdlEvent(&e);
    pending.clear();
    if (!repress.empty()) menu->rebindPad(repress);
    repress.clear();
  });
  auto pad = [&](SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 3;
    e.cbutton.button = static_cast<Uint8>(b);
    pending.push_back(e);
    frame();
  };
  menu->rebindPad("resetToRoad");
  frame();
  repress = "resetToRoad";  // pad A also presses the focused control: that must not restart the wait
  pad(SDL_CONTROLLER_BUTTON_A, true);
  pad(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(settings->bindings().pad(Action::ResetToRoad), PadButton::A);
  EXPECT_EQ(object("pad.resetToRoadValue")->getComponent<Text>()->text, "A (also Throttle)");

  menu->rebindPad("pause");
  frame();
  pad(SDL_CONTROLLER_BUTTON_B, true);
  pad(SDL_CONTROLLER_BUTTON_B, false);  // B's release is the back button's: it belongs to the binding
  EXPECT_EQ(settings->bindings().pad(Action::Pause), PadButton::B);
  EXPECT_TRUE(menu->isOpen());
  pad(SDL_CONTROLLER_BUTTON_B, true);
  pad(SDL_CONTROLLER_BUTTON_B, false);  // a later B goes back as ever
  EXPECT_FALSE(menu->isOpen());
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

// The game in a window, driven the way a player drives it: SDL mouse and key events pushed into
// the window's event queue, read by the window module, turned into button presses by the UI.
// Runs on SDL's offscreen video driver when there is no display (CI) and on the X server when
// there is one (tests/scenarios/window_xvfb.sh runs it under Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/GameApp.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/view/AdOverlay.h"
#include "platform/view/UiLayout.h"
#include "support/GameFixture.h"

namespace tc::test {
namespace {

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Application::resetForTests();
    Options o;
    o.headless = false;
    o.dataDir = data_.path();
    o.contentDir = std::string(TC_SOURCE_DIR) + "/content";
    o.seconds = 120;
    app_ = std::make_unique<GameApp>(o);
    ASSERT_EQ(app_->init(), 0);
  }
  void TearDown() override {
    if (app_) app_->shutdown();
    app_.reset();
    GameConstants::reset();
    Application::resetForTests();
  }

  Engine& engine() { return app_->engine(); }
  std::string sceneName() { return engine().activeScene() ? engine().activeScene()->name() : ""; }

  /// Runs frames until `done` holds; false after `seconds` more of loop time.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    const double end = Time::loopTime() + seconds;
    while (!done()) {
      if (Time::loopTime() > end || !app_->step()) return false;
    }
    return true;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app_->step();
  }

  /// Window point of a reference-space point (the window may not be 1280x720).
  glm::ivec2 toWindow(const glm::vec2& ref) {
    int w = 1280, h = 720;
    if (SDL_Window* win = SDL_GL_GetCurrentWindow()) SDL_GetWindowSize(win, &w, &h);
    return {static_cast<int>(ref.x * static_cast<float>(w) / 1280.0f),
            static_cast<int>(ref.y * static_cast<float>(h) / 720.0f)};
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  /// A left click at a reference-space point: move, press, release, a frame apart.
  void clickAt(const glm::vec2& ref) {
    const glm::ivec2 p = toWindow(ref);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    push(e);
    frames(1);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = p.x;
    e.button.y = p.y;
    push(e);
    frames(1);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    push(e);
    frames(1);
  }
  /// Clicks the middle of the named object as the UI lays it out now.
  bool click(const std::string& name) {
    GameObject* o = engine().find(name);
    if (!o) return false;
    UiLayout layout;
    Scene* scenes[2] = {engine().activeScene(), &engine().persistentScene()};
    layout.build(scenes);
    const int i = layout.indexOf(o);
    if (i < 0) return false;
    const glm::vec4 r = layout.nodes()[static_cast<size_t>(i)].rect;
    clickAt({r.x + r.z / 2, r.y + r.w / 2});
    return true;
  }
  void tapKey(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.state = SDL_PRESSED;
    push(e);
    frames(1);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    push(e);
    frames(1);
  }
  /// Closes a full-screen ad with its close control if one is up and its countdown has run out.
  void closeAdIfUp() {
    if (auto ad = AdOverlay::fullScreenAd(); ad && AdOverlay::closable(*ad)) {
      const glm::vec4& c = AdOverlay::kCloseRect;
      clickAt({c.x + c.z / 2, c.y + c.w / 2});
    }
  }

  TempDir data_;
  std::unique_ptr<GameApp> app_;
};

TEST_F(WindowRun, PlayerClicksFromTheSplashToTheRace) {
  ASSERT_TRUE(runUntil([&] { return sceneName() == "MainMenu"; }, 5.0)) << "stuck in " << sceneName();
  frames(5);
  // First launch: the privacy panel covers the menu until it is accepted.
  if (GameObject* accept = engine().find("acceptButton")) {
    ASSERT_TRUE(click("acceptButton"));
    EXPECT_FALSE(accept->activeInHierarchy() && engine().find("acceptButton")) << "the panel stays up";
  }
  // The cross-promotion panels come up on the first visit; each has a close control.
  for (int i = 0; i < 4 && engine().find("closeButton"); ++i) ASSERT_TRUE(click("closeButton"));
  ASSERT_TRUE(click("levelsButton"));
  ASSERT_TRUE(runUntil([&] { return sceneName() == "LevelSelection"; }, 3.0)) << "stuck in " << sceneName();
  frames(5);
  ASSERT_TRUE(click("level1"));
  ASSERT_TRUE(runUntil(
      [&] {
        closeAdIfUp();
        return sceneName() == "GamePlay";
      },
      10.0))
      << "stuck in " << sceneName();
  EXPECT_EQ(GameConstants::activeLevel, 1);
  EXPECT_EQ(GameConstants::activeCharacter, 1);
  // The story opens the level; the player clicks or presses Enter through it to the countdown.
  bool viaKeys = false;
  const bool started = runUntil(
      [&] {
        closeAdIfUp();
        if (GameObject* start = engine().find("raceStart")) return start->activeInHierarchy();
        if (engine().find("dialogBox")) {
          if (viaKeys) {
            tapKey(SDLK_RETURN);
          } else {
            click("dialogBox");
          }
          viaKeys = !viaKeys;
        }
        return false;
      },
      60.0);
  EXPECT_TRUE(started) << "no race start";
}

}  // namespace
}  // namespace tc::test

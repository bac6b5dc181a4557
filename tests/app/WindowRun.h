// A player at the game's window: SDL mouse and key events pushed into the window's event queue,
// read by the window module, turned into button presses by the UI. Runs on SDL's offscreen video
// driver when there is no display (CI) and on the X server when there is one.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/AdOverlay.h"
#include "app/GameApp.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/UiLayout.h"
#include "support/game/GameFixture.h"

namespace tc::test {

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Application::resetForTests();
  }
  /// Opens the game's window: from the splash, or straight in a level.
  void start(std::optional<int> level = std::nullopt) {
    Options o;
    o.level = level;
    launch(o);
  }
  /// Options whose settings turn the interstitial frequency cap off, for runs that need an
  /// interstitial seconds into the session.
  Options uncapped() {
    Options o;
    o.config = data_.str() + "/uncapped.json";
    std::ofstream(o.config) << R"({"ads": {"interstitialCap": {"intervalS": 0, "sessionStartS": 0}}})";
    return o;
  }
  /// Starts the game in a window on this test's data folder; again, it is a restart.
  void launch(Options o) {
    if (app_) app_->shutdown();
    app_.reset();
    GameConstants::reset();
    Application::resetForTests();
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
    // The picture keeps its shape: letterboxed inside a window of another shape (fullscreen).
    const float scale = std::min(static_cast<float>(w) / 1280.0f, static_cast<float>(h) / 720.0f);
    const float left = (static_cast<float>(w) - 1280.0f * scale) / 2.0f;
    const float top = (static_cast<float>(h) - 720.0f * scale) / 2.0f;
    return {static_cast<int>(left + ref.x * scale), static_cast<int>(top + ref.y * scale)};
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void keyEvent(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(e);
  }
  /// A left click at a reference-space point: move, press, release, a frame apart.
  void clickAt(const glm::vec2& ref) { leftDrag(ref, 0, 0); }
  /// The left button goes down at a reference-space point, moves `steps` frames by `dx` window
  /// pixels a frame, and comes up where it got to.
  void leftDrag(const glm::vec2& ref, int dx, int steps) {
    glm::ivec2 p = toWindow(ref);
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
    for (int i = 0; i < steps; ++i) {
      p.x += dx;
      e = {};
      e.type = SDL_MOUSEMOTION;
      e.motion.x = p.x;
      e.motion.y = p.y;
      e.motion.xrel = dx;
      e.motion.state = SDL_BUTTON_LMASK;
      push(e);
      frames(1);
    }
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_RELEASED;
    e.button.x = p.x;
    e.button.y = p.y;
    push(e);
    frames(1);
  }
  /// The middle of the named object as the UI lays it out now, or nothing.
  std::optional<glm::vec2> centreOf(const std::string& name) {
    GameObject* o = engine().find(name);
    if (!o) return std::nullopt;
    UiLayout layout;
    Scene* scenes[2] = {engine().activeScene(), &engine().persistentScene()};
    layout.build(scenes);
    const int i = layout.indexOf(o);
    if (i < 0) return std::nullopt;
    const glm::vec4 r = layout.nodes()[static_cast<size_t>(i)].rect;
    return glm::vec2(r.x + r.z / 2, r.y + r.w / 2);
  }
  /// Clicks the middle of the named object as the UI lays it out now.
  bool click(const std::string& name) {
    const std::optional<glm::vec2> c = centreOf(name);
    if (c) clickAt(*c);
    return c.has_value();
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

  bool active(const std::string& name) {
    GameObject* o = engine().find(name);
    return o && o->activeInHierarchy();
  }
  /// The player presses Esc on `where`; `lands` says where it must take them. Logged, so the
  /// run shows every screen and panel with its landing.
  void escape(const std::string& where, const std::string& lands, const std::function<bool()>& landed) {
    tapKey(SDLK_ESCAPE);
    frames(2);
    std::cout << "Esc on " << where << " -> " << lands << '\n';
    EXPECT_TRUE(landed()) << "Esc on " << where << " should land on " << lands << "; in " << sceneName();
  }
  bool inScene(const std::string& name, double seconds = 0.5) {
    return runUntil([&] { return sceneName() == name; }, seconds);
  }

  TempDir data_;
  std::unique_ptr<GameApp> app_;
};

}  // namespace tc::test

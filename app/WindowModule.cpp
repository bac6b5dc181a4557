// Drawing and the window. Windowed runs open the SDL window through the renderer, feed its
// events to the input, let the pointer, keys and pads press the UI's buttons, draw every frame
// and pace the loop to real time. Headless runs draw nothing unless screenshots are asked for,
// and then only the frames they are taken of. Either way, a screenshot is the frame drawn at the
// first frame whose loop time reaches the requested time, so both modes give the same pixels.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include "app/AdOverlay.h"
#include "app/AppIcon.h"
#include "app/AppModule.h"
#include "app/DisplaySettings.h"
#include "app/FpsReadout.h"
#include "app/GameApp.h"
#include "game/services/cpManager.h"
#include "game/state/UserSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/DynamicResolution.h"
#include "platform/render/Renderer.h"
#include "platform/ui/BackKeyRouter.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/Widgets.h"
#include "platform/view/SceneRenderer.h"

namespace tc {

/// What the stand-in ads show: the first promotion creative that has arrived, else a card with
/// the first promoted name.
namespace {
AdCreative promotedCreative() {
  AdCreative c;
  const cpManager* m = cpManager::instance;
  if (!m) return c;
  for (const Links& l : m->_links)
    if (l.CpTexture) {
      if (!l.name.empty()) c.name = l.name;
      c.picture = l.CpTexture;
      return c;
    }
  if (!m->_links.empty() && !m->_links.front().name.empty()) c.name = m->_links.front().name;
  return c;
}
}  // namespace

class WindowModule : public AppModule {
 public:
  /// Late: the overlays of the ad networks the services module starts are drawn last.
  int order() const override { return 900; }

  bool install(AppContext& ctx, std::string& error) override {
    finish_ = ctx.finish;
    headless_ = ctx.options.headless;
    dt_ = ctx.options.dt;
    shots_ = ctx.options.screenshots;
    {
      Engine& engine = ctx.engine;
      Input& input = ctx.input;
      // The back key, headless too: a full-screen ad takes it first, then the topmost way back on
      // screen; whichever takes it, nothing beneath sees it this frame.
      engine.addHook(FramePhase::Input, [this, &engine, &input] { routeBackKey(engine, input); });
    }
    std::stable_sort(shots_.begin(), shots_.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
    if (headless_ && shots_.empty()) {
      ctx.engine.setPresenting(false);
      return true;
    }

    RendererConfig config;
    config.headless = headless_;
    settings_ = ctx.engine.service<UserSettings>();
    if (settings_) config.vsync = settings_->get(Setting::Vsync) != 0;
    // The game's own copy of its font first (any distribution, any sandbox), then the system's.
    const std::string content = findContentDir(ctx.options.contentDir);
    config.fontRegular = content + "/fonts/DejaVuSans.ttf";
    config.fontBold = content + "/fonts/DejaVuSans-Bold.ttf";
    config.windowClass = AppIcon::kAppId;
    config.iconSize = 64;
    config.icon = AppIcon::draw(config.iconSize);
    std::string why;
    renderer_ = Renderer::create(config, &why);
    if (renderer_ && (!renderer_->font(FontStyle::Regular) || !renderer_->font(FontStyle::Bold))) {
      // Never a UI without words: the player could not read a single button.
      error = "No font could be loaded, so no text could be drawn. Tried: " + renderer_->fontsTried() +
              ". Install a TrueType sans-serif font (e.g. DejaVu Sans) or restore " + content + "/fonts.";
      renderer_.reset();
      return false;
    }
    if (!renderer_) {
      if (headless_) {
        error = "--screenshot needs an OpenGL 3.3 context: " + why;
        return false;
      }
      std::cerr << "No window (" << why << "): running without drawing.\n";
      ctx.engine.setPresenting(false);
    } else {
      // Published for the benchmarks and tools that read how the window draws (its render scale).
      // The engine ends before the modules shut down, so it never holds the renderer dead.
      ctx.engine.setService<Renderer>(renderer_.get());
      scene_ = std::make_unique<SceneRenderer>(*renderer_, content);
      scene_->overlay = [this](Renderer& r) {
        ads_.draw(r);
        drawFps(r);
      };
      ads_.creative = promotedCreative;
    }
    if (settings_) {
      display_ = std::make_unique<DisplaySettings>(*settings_, scene_.get(), !headless_ && renderer_);
      if (!headless_ && renderer_) settings_->windowSizes = DisplaySettings::windowSizes();
      display_->apply(Setting::Count);
      settings_->listeners.push_back([this](Setting which) { display_->apply(which); });
    }
    // A first frame as soon as the window is up, before any scene or its assets load: the player
    // sees the game's backdrop at once instead of an empty window while the first scene loads.
    if (!headless_ && renderer_) {
      renderer_->beginFrame();
      renderer_->drawOverlay(kFirstFrameColor);
      renderer_->endFrame();
    }
    Engine& engine = ctx.engine;
    Input& input = ctx.input;
    if (!headless_) {
      if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        std::cerr << "Game controllers unavailable: " << SDL_GetError() << '\n';
      ctx.engine.addHook(FramePhase::BeforeFrame, [this, &engine, &input] { pumpEvents(engine, input); });
      paceScale_ = &ctx.paceScale;
      if (renderer_) renderer_->setBeforeSwap([this] { waitUntilDue(true); });
      ctx.engine.addHook(FramePhase::AfterFrame, [this] { pace(); });
    }
    // Headless runs that take screenshots follow the focus too (they have no events to press
    // anything with), so their frames show what a window shows.
    engine.addHook(FramePhase::Input, [this, &engine, &input] { handleUi(engine, input); });
    engine.addHook(FramePhase::Render, [this, &engine] { draw(engine); });
    return true;
  }

  /// The frame-rate readout (FpsReadout), when the player asked for it: frames presented in the
  /// last second of real time (a fast replay steps the game several times per presented frame).
  void drawFps(Renderer& r) {
    if (!settings_ || !settings_->get(Setting::ShowFps)) return;
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    ++fpsFrames_;
    if (fpsSince_ < 0) fpsSince_ = now;
    const double span = now - fpsSince_;
    // Nothing is measured before a whole second has been drawn: a first frame's rate is noise.
    if (fpsText_.empty()) fpsText_ = "-- fps";
    if (span >= 1.0) {
      fpsText_ = std::to_string(static_cast<int>(fpsFrames_ / span + 0.5)) + " fps";
      fpsFrames_ = 0;
      fpsSince_ = now;
    }
    const glm::vec4 box = FpsReadout::kRect;
    r.drawRect(box.x, box.y, box.z, box.w, {0, 0, 0, 0.55f});
    r.drawText(fpsText_, box.x + box.z - 8, box.y + (box.w - FpsReadout::kTextSize) * 0.5f,
               FpsReadout::kTextSize, {1, 1, 0.6f, 1}, TextAlign::Right);
  }

  void shutdown() override {
    for (const ScreenshotRequest& s : shots_)
      std::cerr << "Screenshot " << s.file << " not taken: the run ended before loop time " << s.time
                << " s\n";
    shots_.clear();
    scene_.reset();
    renderer_.reset();
  }

 private:
  using Clock = std::chrono::steady_clock;
  /// Behind real time by more than this, the loop stops trying to catch up.
  static constexpr double kMaxLagSeconds = 0.25;
  /// Frames in a row that may go undrawn while the loop catches up.
  static constexpr int kMaxSkippedFrames = 3;

  void pumpEvents(Engine& engine, Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      input.handleSdlEvent(&e);
      const bool closed =
          e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
      if (closed) engine.quit();
    }
  }

  glm::vec2 pointer(const Input& input) const {
    const glm::vec2 p(static_cast<float>(input.mouseX()), static_cast<float>(input.mouseY()));
    return renderer_ ? renderer_->windowToReference(p) : p;
  }

  void routeBackKey(Engine& engine, Input& input) {
    if (!input.backPressed() || AdOverlay::takeBackKey(input)) return;
    Scene* scenes[2] = {engine.activeScene(), &engine.persistentScene()};
    backLayout_.build(scenes);
    if (Button* b = BackKeyRouter::target(backLayout_, input)) {
      input.consumeBack();
      b->press();
    }
  }

  void handleUi(Engine& engine, Input& input) {
    Scene* scenes[2] = {engine.activeScene(), &engine.persistentScene()};
    layout_.build(scenes);
    const glm::vec2 p = pointer(input);
    const bool adUp = ads_.handleInput(input, p);
    ui_.update(input, p, layout_, adUp);
    input.setPointerOnUi(ui_.pointerTaken());
  }

  void draw(Engine& engine) {
    const double loop = Time::loopTime();
    const bool shotDue = !shots_.empty() && shots_.front().time <= loop + 1e-9;
    bool drawn = false;
    if (scene_ && (shotDue || (!headless_ && !behind() && presentDue()))) {
      // A screenshot is of the offscreen frame, the same windowed or headless. The looks are
      // checked against this frame's own layout: the renderer's is rebuilt only when it draws.
      if (shotDue && renderer_) renderer_->keepNextFrame();
      scene_->render(engine, ui_.looks(layout_));
      drawn = true;
    }
    // Frames a fast replay does not show are not frames skipped for being late.
    if (drawn || headless_)
      skipped_ = 0;
    else if (presentDue())
      ++skipped_;
    while (!shots_.empty() && shots_.front().time <= loop + 1e-9) {
      std::string why;
      if (!renderer_ || !renderer_->savePNG(shots_.front().file, &why))
        finish_(2, "Screenshot " + shots_.front().file + " failed: " + (renderer_ ? why : "no renderer"));
      shots_.erase(shots_.begin());
    }
  }

  /// A fast replay (pace scale N > 1) steps the game N times per shown frame: the window keeps
  /// the normal cadence of one frame per step of game time, and nothing draws frames no display
  /// would show.
  bool presentDue() const {
    const int64_t every = paceScale_ ? std::max<int64_t>(1, static_cast<int64_t>(*paceScale_ + 1e-9)) : 1;
    return frames_ % every == 0;
  }

  /// The loop is more than a frame behind real time and may skip drawing this one.
  bool behind() const {
    if (skipped_ >= kMaxSkippedFrames || frames_ == 0) return false;
    const double due = static_cast<double>(frames_ + 1) * step_;
    return std::chrono::duration<double>(Clock::now() - start_).count() > due;
  }

  /// The schedule starts, or runs on from now when the playback speed changed.
  void syncSchedule() {
    const double step = dt_ / std::max(*paceScale_, 0.01);
    if (frames_ == 0 || step != step_) {
      start_ = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(frames_) * step));
      step_ = step;
    }
  }

  /// Sleeps until this frame is due in real time. Called just before the swap (the frame is
  /// drawn and finished), so frames are shown at a steady cadence whatever each one cost, with
  /// vsync or without; a frame that is late is shown at once. `shown`: the frame is about to be
  /// swapped (else it was not drawn and this ends its slot).
  void waitUntilDue(bool shown) {
    syncSchedule();
    waited_ = true;
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(frames_ + 1) * step_));
    const auto now = Clock::now();
    if (shown) judgeFrame(now);
    if (now < due) {
      std::this_thread::sleep_until(due);
    } else if (std::chrono::duration<double>(now - due).count() > kMaxLagSeconds) {
      // Too slow to keep up: run on from now instead of racing to catch up.
      start_ += now - due;
    }
    const auto after = Clock::now();
    if (shown) {
      lastShown_ = after;
      shownFrame_ = frames_;
      slept_ = Clock::duration::zero();
    } else {
      slept_ += after - now;
    }
  }

  /// Automatic render scale: what the frames since the last one shown kept the loop busy (all
  /// but the waits for due times; the last swap included) against the real time they had. Only
  /// the drawing size follows; the game's steps never see it.
  void judgeFrame(Clock::time_point now) {
    const bool on = renderer_ && settings_ && settings_->get(Setting::RenderScale) == kRenderScaleAuto;
    if (!on) {
      autoScaling_ = false;
      return;
    }
    if (!autoScaling_) {
      autoScaling_ = true;
      autoScale_.reset();
      renderer_->setRenderScale(autoScale_.scale());
    }
    if (shownFrame_ < 0) return;
    const double busy = std::chrono::duration<double>(now - lastShown_ - slept_).count();
    const double budget = static_cast<double>(frames_ - shownFrame_) * step_;
    renderer_->setRenderScale(autoScale_.frame(busy, budget));
  }

  /// Ends the frame's slot: a frame that was not shown (skipped, or no window) waits here instead.
  void pace() {
    if (!waited_) waitUntilDue(false);
    waited_ = false;
    ++frames_;
  }

  /// The splash screen's backdrop, so the first frame and the splash that follows are one colour.
  static constexpr glm::vec4 kFirstFrameColor{0.08f, 0.09f, 0.12f, 1.0f};
  bool headless_ = true;
  double dt_ = 1.0 / 60.0;
  double step_ = 1.0 / 60.0;  ///< real seconds per paced frame
  double* paceScale_ = nullptr;
  std::vector<ScreenshotRequest> shots_;
  std::function<void(int, const std::string&)> finish_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SceneRenderer> scene_;
  UiLayout layout_;
  UiLayout backLayout_;
  UiInput ui_;
  AdOverlay ads_;
  UserSettings* settings_ = nullptr;
  std::unique_ptr<DisplaySettings> display_;
  double fpsSince_ = -1;  ///< steady-clock seconds the readout's count began
  int fpsFrames_ = 0;
  std::string fpsText_;
  Clock::time_point start_;
  int64_t frames_ = 0;
  int skipped_ = 0;
  bool waited_ = false;  ///< this frame already waited for its due time, before its swap
  DynamicResolution autoScale_;
  bool autoScaling_ = false;
  Clock::time_point lastShown_;  ///< when the last frame shown ended its wait, just before its swap
  int64_t shownFrame_ = -1;      ///< its frame number; -1: none yet
  Clock::duration slept_{};      ///< waited since then by frames not shown
};

}  // namespace tc

using tc::WindowModule;
TC_REGISTER_APP_MODULE(WindowModule)

/*
 * Turns stored display settings into SDL window calls and scene renderer values, and works out
 * which window sizes to offer. Applying one setting touches the window only for the group it
 * belongs to, while Setting::Count goes through all of them. The window is looked up through the
 * current OpenGL context at each call, so calls belong on the thread where that context is
 * current. A requested size passes through the fitting step before it reaches the window, and SDL
 * failures are logged or ignored, never returned.
 */
#include "app/DisplaySettings.h"

#include <SDL.h>

#include <algorithm>

#include "game/state/UserSettings.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/view/SceneRenderer.h"

namespace tc {

std::vector<std::pair<int, int>> DisplaySettings::windowSizes() {
  std::vector<std::pair<int, int>> out;
  SDL_Window* w = SDL_GL_GetCurrentWindow();
  // SDL reports a failed lookup as a negative index; the first display stands in for it.
  const int display = w ? std::max(SDL_GetWindowDisplayIndex(w), 0) : 0;
  SDL_DisplayMode desktop{};
  const bool haveDesktop = SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(display, &desktop) == 0;
  // An error count is negative, so the loop below simply doesn't run.
  const int modes = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumDisplayModes(display) : 0;
  for (int i = 0; i < modes; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    if (haveDesktop && (m.w > desktop.w || m.h > desktop.h)) continue;
    if (m.w < 640 || m.h < 360) continue;
    out.emplace_back(m.w, m.h);
  }
  // A display with a single mode (virtual framebuffers, offscreen drivers) offers the usual sizes
  // that fit inside it.
  if (out.size() < 2) {
    // Added to a lone mode already found, which may repeat one of these; the duplicates are
    // dropped below.
    const std::pair<int, int> usual[] = {{1920, 1080}, {1600, 900}, {1280, 720}, {1024, 576}, {854, 480}};
    for (auto s : usual)
      if (!haveDesktop || (s.first <= desktop.w && s.second <= desktop.h)) out.push_back(s);
  }
  // SDL lists a size once per refresh rate, so repeats are normal; unique drops equal neighbours,
  // hence the sort first.
  std::sort(out.begin(), out.end(), [](auto a, auto b) { return a.first * a.second > b.first * b.second; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::pair<int, int> DisplaySettings::fitWindow(int width, int height, int areaWidth, int areaHeight) {
  if (areaWidth <= 0 || areaHeight <= 0 || (width <= areaWidth && height <= areaHeight))
    return {width, height};
  // The tighter side decides: 1600x900 in 1200x800 gives 0.75 and 0.89, so 0.75 and a 1200x675
  // window.
  const double scale =
      std::min(static_cast<double>(areaWidth) / width, static_cast<double>(areaHeight) / height);
  // Rounding down keeps the result inside the area; the floor of 1 prevents an empty window.
  return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

DisplaySettings::DisplaySettings(UserSettings& settings, SceneRenderer* scene, bool windowed)
    : settings_(settings), scene_(scene), windowed_(windowed) {}

void DisplaySettings::apply(Setting which) {
  const bool all = which == Setting::Count;
  if (scene_) {
    scene_->renderer().setDrawDistance(static_cast<float>(settings_.get(Setting::DrawDistance)));
    scene_->detail.fog = settings_.get(Setting::Fog) != 0;
    // Automatic scaling starts from full size; the window lowers it while frames run long.
    const int scale = settings_.get(Setting::RenderScale);
    // Skipped for unrelated settings: on automatic, this would throw away the scale reached so far
    // and jump back to 1.
    if (all || which == Setting::RenderScale)
      scene_->renderer().setRenderScale(scale == kRenderScaleAuto ? 1.0f
                                                                  : static_cast<float>(scale) / 100.0f);
  }
  SDL_Window* w = windowed_ ? SDL_GL_GetCurrentWindow() : nullptr;
  if (!w) return;
  const bool full = settings_.get(Setting::Fullscreen) != 0;
  // Size changes made in fullscreen have no effect on the window yet; switching Fullscreen off
  // comes through here too and applies the stored size.
  if (all || which == Setting::Fullscreen || which == Setting::WindowWidth ||
      which == Setting::WindowHeight) {
    if (SDL_SetWindowFullscreen(w, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
      Log::plain(std::string("Cannot switch fullscreen: ") + SDL_GetError());
    if (!full) {
      // Never larger than the display's usable area (without panels and docks) less the frame.
      int width = settings_.get(Setting::WindowWidth), height = settings_.get(Setting::WindowHeight);
      SDL_Rect area{};
      if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &area) == 0) {
        // The window size excludes its frame, so the borders are taken off the area; they count as
        // zero if SDL can't tell them.
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right);
        const auto fit = fitWindow(width, height, area.w - left - right, area.h - top - bottom);
        if (fit.first != width || fit.second != height)
          Log::plain("Window " + std::to_string(width) + "x" + std::to_string(height) +
                     " is larger than the display's " + std::to_string(area.w) + "x" +
                     std::to_string(area.h) + ": opened at " + std::to_string(fit.first) + "x" +
                     std::to_string(fit.second));
        // Only the local values shrink; the player's stored size stays as chosen.
        width = fit.first;
        height = fit.second;
      }
      // Resized before centring, so the centre is worked out from the new size.
      SDL_SetWindowSize(w, width, height);
      SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  if (all || which == Setting::Vsync) {
    // A refusal is logged only when vsync itself was changed, not when everything is applied.
    if (SDL_GL_SetSwapInterval(settings_.get(Setting::Vsync) ? 1 : 0) != 0 && !all)
      Log::plain(std::string("Cannot change vsync: ") + SDL_GetError());
  }
}

}  // namespace tc

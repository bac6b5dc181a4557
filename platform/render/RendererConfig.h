#pragma once
#include <string>

namespace tc {

struct RendererConfig {
  /// Size of the framebuffer everything is drawn into, in pixels; screenshots have this size.
  int width = 1280;
  int height = 720;
  /// No window: an offscreen GL context (EGL). Otherwise an SDL window shows the framebuffer
  /// scaled to fit, letterboxed.
  bool headless = false;
  std::string windowTitle = "Throttle City";
  bool vsync = true;
  std::string fontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string fontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

}  // namespace tc

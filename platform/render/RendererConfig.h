#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tc {

struct RendererConfig {
  /// Size of the framebuffer everything is drawn into, in pixels; screenshots have this size.
  int width = 1280;
  int height = 720;
  /// No window: an offscreen GL context (EGL). Otherwise an SDL window shows the framebuffer
  /// scaled to fit, letterboxed.
  bool headless = false;
  std::string windowTitle = "Throttle City";
  /// The window's class (X11 WM_CLASS, Wayland app id): a desktop entry's StartupWMClass names
  /// it, so docks match the window to the entry. Empty: SDL's default.
  std::string windowClass;
  /// The window's icon: RGBA rows, `iconSize` x `iconSize`; none when empty.
  std::vector<std::uint8_t> icon;
  int iconSize = 0;
  bool vsync = true;
  /// TrueType files of the UI's two faces. When one is empty or cannot be loaded, the system's
  /// sans-serif face of that weight is used instead (SystemFonts), unless `systemFonts` is off.
  std::string fontRegular;
  std::string fontBold;
  bool systemFonts = true;
};

}  // namespace tc

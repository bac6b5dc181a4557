#pragma once
#include <cstdint>
#include <vector>

namespace tc {

/// The game's icon: a rounded tile with a dusk sky, a road running to the horizon and a
/// motorbike's two wheels and frame in the game's orange. The installed PNGs (tools/icon) and the
/// window's icon are both drawn by this.
class AppIcon {
 public:
  /// RGBA, 8 bits a channel, rows top to bottom, `size` x `size` pixels (8..1024).
  static std::vector<std::uint8_t> draw(int size);
  /// The desktop entry's name, and the window's X11/Wayland class (the entry's StartupWMClass).
  static constexpr const char* kAppId = "org.example.ThrottleCity";
};

}  // namespace tc

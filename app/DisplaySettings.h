#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tc {

class UserSettings;
class SceneRenderer;
enum class Setting;

/// Applies the player's display and graphics settings to the window the renderer opened (the
/// current OpenGL window) and to the scene renderer. Windowed runs only; without a window the
/// display settings are kept but change nothing.
class DisplaySettings {
 public:
  /// Window sizes the Options screen offers: the display's modes no larger than the desktop,
  /// largest first, without duplicates; a standard list when the display reports none.
  static std::vector<std::pair<int, int>> windowSizes();

  /// `width` x `height` shrunk, keeping its shape, until it fits an area of the given size;
  /// unchanged when it fits already or the area is unknown (zero or less).
  static std::pair<int, int> fitWindow(int width, int height, int areaWidth, int areaHeight);

  DisplaySettings(UserSettings& settings, SceneRenderer* scene, bool windowed);
  /// Applies `which` (Setting::Count: everything).
  void apply(Setting which);

 private:
  UserSettings& settings_;
  SceneRenderer* scene_;
  bool windowed_;
};

}  // namespace tc

#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tc {

enum class ScreenOrientation { Unknown, LandscapeLeft, LandscapeRight, Portrait, AutoRotation };

/// The application around the scenes: quitting and its notification, hooks that run once at
/// start, the back key, the screen orientation (recorded: the desktop has none) and opening
/// addresses.
class Application {
 public:
  /// Starts quitting: the quitting notification, then every component's quit handler.
  static void quit();
  /// Subscribes to the quitting notification (for the whole process).
  static void addQuittingListener(std::function<void()> fn);
  static void notifyQuitting();

  /// Registers a hook run once, when the application starts (after the first scene loaded).
  /// Use at static initialisation: `static bool r = Application::registerRunOnStart(fn);`
  static bool registerRunOnStart(std::function<void()> fn);
  static void runStartHooks();

  /// The device's back key (Escape) was released during this frame.
  static bool backKeyReleased();

  static void setScreenOrientation(ScreenOrientation o) { orientation_ = o; }
  static ScreenOrientation screenOrientation() { return orientation_; }

  /// Opens an http(s) address in the browser; refused addresses are traced as refused.
  static bool openURL(const std::string& url);

  /// A new process, as far as the hooks know (tests).
  static void resetForTests();

 private:
  static inline ScreenOrientation orientation_ = ScreenOrientation::Unknown;
};

}  // namespace tc

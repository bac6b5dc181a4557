#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

/// The one way the game opens an address in the user's browser. Only http and https
/// addresses pass; the launcher ("xdg-open") gets the address as its single argument,
/// never through a shell. Launching does not wait for the launcher to finish: children are
/// reaped on later calls.
class UrlOpener {
 public:
  using Observer = std::function<void(const std::string& url, bool opened)>;

  /// Longest address accepted, in bytes.
  static constexpr std::size_t kMaxLength = 2048;

  /// The rule of isWebAddress() with kMaxLength. On refusal puts the reason in *why.
  static bool isOpenable(std::string_view url, std::string* why);

  /// Checks and launches; true when the launcher was started. Every call is reported to the
  /// observer, refused and failed ones with opened = false.
  static bool open(const std::string& url, std::string* why = nullptr);

  /// With a wait > 0 (seconds), open() waits that long for the launcher to exit and reports it
  /// opened only when it exited successfully; a launcher still running then counts as opened.
  /// Runs without a player (headless) wait, so what they record is what happened. 0, the
  /// default, returns as soon as the launcher has started.
  static void setWaitForExit(double seconds);

  /// Process-wide; called on the thread that calls open().
  static void setObserver(Observer observer);

  /// Replaces the launcher program (a path, or a name looked up in PATH). Empty restores the
  /// default: $TC_URL_LAUNCHER when set, otherwise "xdg-open". For tests and odd desktops.
  static void setLauncher(std::string program);
  static std::string launcher();

  /// Addresses kept for takeFailures(); older ones are dropped.
  static constexpr std::size_t kMaxFailures = 8;
  /// The addresses that did not open since the last call, oldest first: refused, launcher not
  /// started, or launcher exited with a failure (no browser). Reaps exited launchers first.
  static std::vector<std::string> takeFailures();

  /// Collects launchers that have exited; returns how many are still running.
  static int reapChildren();
};

}  // namespace tc

#pragma once

#include <functional>

namespace tc::sdk {

/// The first network's way back to the main thread: actions queued here run when the engine next calls
/// runPending() (once a frame, on the main thread).
class MainThreadExecutor {
 public:
  /// From any thread. Throws std::logic_error when no AdNetworkOne is running.
  static void executeInUpdate(std::function<void()> action);
  /// Main thread: runs the actions queued before this call, in order. Does nothing without a network.
  static void runPending();
};

}  // namespace tc::sdk

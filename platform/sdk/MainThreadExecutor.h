#pragma once

#include <functional>

namespace tc::sdk {

/// The first network's way back to the main thread: actions handed over here run in the engine's next
/// drain of its posted work (once a frame, on the main thread), after the other work posted for it.
class MainThreadExecutor {
 public:
  /// From any thread. Throws std::logic_error when no AdNetworkOne is running.
  static void executeInUpdate(std::function<void()> action);
};

}  // namespace tc::sdk

#pragma once
#include <functional>

namespace tc {

/// Work handed over from the ad networks' own threads to the engine's main thread. Posting
/// is thread-safe; the services module drains the queue once a frame, right after it ticked
/// the networks, so the order of the networks' callbacks is kept and runs stay deterministic.
class MainThreadQueue {
 public:
  /// From any thread.
  static void post(std::function<void()> action);
  /// Main thread: runs the actions posted before this call, in posting order. Actions posted
  /// while it runs wait for the next drain.
  static void drain();
  /// Drops everything queued (a new game process, as far as the queue knows).
  static void clear();
  static bool empty();
};

}  // namespace tc

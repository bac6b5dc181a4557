#pragma once
#include <functional>

#include "platform/core/Ref.h"

namespace tc {

/// Work handed over from the ad networks' own threads to the engine's main thread. Posting
/// is thread-safe; the services module drains the queue once a frame, right after it ticked
/// the networks, so the order of the networks' callbacks is kept and runs stay deterministic.
class MainThreadQueue {
 public:
  /// From any thread.
  static void post(std::function<void()> action);
  /// From any thread: `action` runs on the main thread with `owner`, unless the owner's life
  /// has ended by then, when it is dropped. `owner` is taken on the main thread.
  template <class T, class F>
  static void post(Ref<T> owner, F action) {
    post([owner, action = std::move(action)]() mutable {
      if (T* o = owner.get()) action(*o);
    });
  }
  /// Main thread: runs the actions posted before this call, in posting order. Actions posted
  /// while it runs wait for the next drain.
  static void drain();
  /// Drops everything queued (a new game process, as far as the queue knows).
  static void clear();
  static bool empty();
};

}  // namespace tc

#pragma once
#include <functional>
#include <mutex>
#include <vector>

#include "platform/core/Ref.h"

namespace tc {

/// Work handed to the engine's main thread from any thread (the ad networks' workers, the
/// analytics thread). The engine owns one and drains it once a frame, after the frame's clocks
/// have moved on, so a delay the work starts counts from that frame and runs stay deterministic.
///
/// A drain runs what was posted before it in posting order, then what was posted late (see
/// postLate), also in posting order; work posted while a drain runs waits for the next one,
/// except that late work posted by the first part still runs in the second.
class PostQueue {
 public:
  /// From any thread.
  void post(std::function<void()> action);
  /// From any thread: `action` runs on the main thread with `owner`, unless the owner's life has
  /// ended by then, when it is dropped. `owner` is taken on the main thread.
  template <class T, class F>
  void post(Ref<T> owner, F action) {
    post([owner, action = std::move(action)]() mutable {
      if (T* o = owner.get()) action(*o);
    });
  }
  /// From any thread: runs in the next drain after the work posted with post(). The first ad
  /// network's start-up continuations come this way; they have always followed the frame's other
  /// callbacks, and the order decides which network is asked for ads first.
  void postLate(std::function<void()> action);
  /// Main thread.
  void drain();
  /// Drops everything queued.
  void clear();
  bool empty() const;

 private:
  static void run(std::vector<std::function<void()>>& batch);
  mutable std::mutex m_;
  std::vector<std::function<void()>> posted_, late_;
};

}  // namespace tc

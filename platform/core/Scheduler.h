#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tc {

class Component;

/// Delayed calls and resumable sequences, counted in scaled game time and owned by a component
/// each. The owner is held weakly: work whose owner's life has ended (destroyed, or deleted
/// outside the engine) is dropped, never run. Ending a life also forgets its work at once, so
/// the closures do not outlive their owner. The engine services both once a
/// frame, after update and before lateUpdate.
class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  /// Calls the registered operation `op` of `owner` after `seconds` of game time.
  void schedule(Component& owner, std::string op, double seconds);
  void schedule(Component& owner, std::function<void()> fn, double seconds);
  void cancelScheduled(Component& owner);
  size_t scheduledCount() const { return delayed_.size(); }
  /// Runs `seq` at once up to its first wait; later resumes happen in runSequences().
  void startSequence(Component& owner, Sequence seq);
  void stopSequences(Component& owner);
  /// Drops every delayed call and sequence of `owner` (its end of life).
  void forget(Component& owner) {
    cancelScheduled(owner);
    stopSequences(owner);
  }

  /// Runs the calls now due, oldest first; calls scheduled meanwhile wait for the next frame.
  void runDelayed();
  /// Resumes the sequences whose wait is over; sequences started meanwhile run next frame.
  void runSequences();
  /// Destroys every running sequence (engine shutdown, after the scenes are gone).
  void destroySequences();

 private:
  struct Delayed {
    double due;
    uint64_t seq;
    Ref<Component> owner;
    std::string op;
    std::function<void()> fn;
  };
  struct RunningSequence {
    Ref<Component> owner;
    Sequence::Handle handle;
  };

  bool resumeSequence(RunningSequence& s);
  /// Resumes `h`; returns false when it was stopped (and destroyed) while it ran.
  bool resumeHandle(Sequence::Handle h);

  std::multimap<std::pair<double, uint64_t>, Delayed> delayed_;
  uint64_t delayedSeq_ = 0;
  std::vector<RunningSequence> sequences_;
  /// Sequences being resumed right now (nested when one starts another); stopping one of them
  /// from inside is deferred until it yields.
  std::vector<std::pair<Sequence::Handle, bool>> resuming_;
};

}  // namespace tc

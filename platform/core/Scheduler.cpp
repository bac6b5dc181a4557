#include "platform/core/Scheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
constexpr double kEps = 1e-9;
}

Scheduler::~Scheduler() {
  destroySequences();
}

void Scheduler::destroySequences() {
  for (auto& s : sequences_)
    if (s.handle) s.handle.destroy();
  sequences_.clear();
}

void Scheduler::schedule(Component& owner, std::string op, double seconds) {
  double due = Time::time() + std::max(0.0, seconds);
  uint64_t seq = delayedSeq_++;
  delayed_.emplace(std::make_pair(due, seq), Delayed{due, seq, &owner, std::move(op), nullptr});
}

void Scheduler::schedule(Component& owner, std::function<void()> fn, double seconds) {
  double due = Time::time() + std::max(0.0, seconds);
  uint64_t seq = delayedSeq_++;
  delayed_.emplace(std::make_pair(due, seq), Delayed{due, seq, &owner, {}, std::move(fn)});
}

void Scheduler::cancelScheduled(Component& owner) {
  std::erase_if(delayed_, [id = owner.id()](const auto& kv) { return kv.second.owner.id() == id; });
}

void Scheduler::runDelayed() {
  const double now = Time::time();
  const uint64_t limit = delayedSeq_;  // calls scheduled while servicing wait for the next frame
  while (!delayed_.empty()) {
    auto it = delayed_.begin();
    if (it->first.first > now + kEps) break;
    if (it->second.seq >= limit) {
      // A call scheduled in this pass with zero delay: find an older due one, if any.
      auto older = std::find_if(delayed_.begin(), delayed_.end(),
                                [&](const auto& kv) { return kv.second.seq < limit; });
      if (older == delayed_.end() || older->first.first > now + kEps) break;
      it = older;
    }
    Delayed d = std::move(it->second);
    delayed_.erase(it);
    Component* owner = d.owner.get();
    if (!owner) continue;
    if (d.fn) {
      d.fn();
    } else if (!owner->callOperation(d.op)) {
      Log::error("Trying to invoke method " + owner->className() + "." + d.op + " couldn't be called.");
    }
  }
}

void Scheduler::startSequence(Component& owner, Sequence seq) {
  Sequence::Handle h = seq.release();
  if (!h) return;
  sequences_.push_back({&owner, h});
  // Runs at once up to its first wait. The vector may grow during the resume.
  size_t index = sequences_.size() - 1;
  if (!resumeHandle(h)) return;
  if (h.done()) {
    h.destroy();
    if (index < sequences_.size() && sequences_[index].handle == h) sequences_[index].handle = {};
  }
}

bool Scheduler::resumeHandle(Sequence::Handle h) {
  resuming_.emplace_back(h, false);
  h.resume();
  bool stopped = resuming_.back().second;
  resuming_.pop_back();
  if (stopped) h.destroy();
  return !stopped;
}

void Scheduler::stopSequences(Component& owner) {
  for (auto& s : sequences_) {
    if (s.owner.id() == owner.id() && s.handle) {
      auto running =
          std::find_if(resuming_.begin(), resuming_.end(), [&](auto& r) { return r.first == s.handle; });
      if (running != resuming_.end())
        running->second = true;  // it is on the stack: destroyed once it yields
      else
        s.handle.destroy();
      s.handle = {};
    }
  }
}

bool Scheduler::resumeSequence(RunningSequence& s) {
  SequenceWait& w = s.handle.promise().wait;
  bool ready = false;
  switch (w.kind) {
    case SequenceWait::Kind::None:
      ready = true;
      break;
    case SequenceWait::Kind::Seconds:
      ready = Time::time() + kEps >= w.due;
      break;
    case SequenceWait::Kind::Frames:
      ready = --w.frames <= 0;
      break;
    case SequenceWait::Kind::Until:
      ready = !w.until || w.until();
      break;
  }
  if (!ready) return false;
  w = SequenceWait{};
  return resumeHandle(s.handle);
}

void Scheduler::runSequences() {
  const size_t count = sequences_.size();  // sequences started now run from the next frame
  for (size_t i = 0; i < count; ++i) {
    if (!sequences_[i].handle) continue;
    if (!sequences_[i].owner) {
      // Its owner was deleted without the engine's end of life: the sequence ends here.
      Sequence::Handle dead = sequences_[i].handle;
      if (std::none_of(resuming_.begin(), resuming_.end(), [&](auto& r) { return r.first == dead; }))
        dead.destroy();
      sequences_[i].handle = {};
      continue;
    }
    Sequence::Handle h = sequences_[i].handle;
    if (resumeSequence(sequences_[i]) && sequences_[i].handle == h && h.done()) {
      // The handle may have been stopped from inside; only destroy it if still ours.
      if (sequences_[i].handle == h) {
        h.destroy();
        sequences_[i].handle = {};
      }
    }
  }
  std::erase_if(sequences_, [](const RunningSequence& s) { return !s.handle; });
}

}  // namespace tc

namespace tc {
void WaitSeconds::await_suspend(Sequence::Handle h) const {
  h.promise().wait = {SequenceWait::Kind::Seconds, Time::time() + seconds, 0, {}};
}
}  // namespace tc

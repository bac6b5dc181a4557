/*
 * Finds which pairs began and stopped touching by comparing two sorted lists, this step's and the
 * last one's. A step runs beginStep(), add() for each touching pair, then endStep(), which leaves
 * the new list as the one to compare with next time.
 */
#include "platform/physics/PairTracker.h"

#include <algorithm>
#include <utility>

namespace tc {

void PairTracker::reserve(std::size_t pairs) {
  current_.reserve(pairs);
  previous_.reserve(pairs);
}

void PairTracker::beginStep() {
  current_.clear();
}

void PairTracker::add(ColliderId a, uint64_t userDataA, ColliderId b, uint64_t userDataB, bool isTrigger) {
  if (a == b) return;
  // One order for both ways round, so (7, 3) and (3, 7) are the same pair. The user data must swap
  // along to stay with its collider.
  if (b < a) {
    std::swap(a, b);
    std::swap(userDataA, userDataB);
  }
  current_.push_back(Pair{a, b, userDataA, userDataB, isTrigger});
}

bool PairTracker::before(const Pair& x, const Pair& y) {
  if (x.a != y.a) return x.a < y.a;
  return x.b < y.b;
}

bool PairTracker::same(const Pair& x, const Pair& y) {
  return x.a == y.a && x.b == y.b;
}

void PairTracker::emit(const Pair& p, PairEventType type, std::vector<PairEvent>& triggerEvents,
                       std::vector<PairEvent>& contactEvents) {
  (p.isTrigger ? triggerEvents : contactEvents)
      .push_back(PairEvent{type, p.userDataA, p.userDataB, p.a, p.b});
}

void PairTracker::endStep(std::vector<PairEvent>& triggerEvents, std::vector<PairEvent>& contactEvents) {
  triggerEvents.clear();
  contactEvents.clear();
  std::sort(current_.begin(), current_.end(), before);
  current_.erase(std::unique(current_.begin(), current_.end(), same), current_.end());

  // Both lists are sorted: one merge pass yields the events in pair order.
  auto cur = current_.begin();
  auto prev = previous_.begin();
  while (cur != current_.end() || prev != previous_.end()) {
    // With A and B before and B and C now, this yields Exit A, nothing for B, then Enter C.
    if (prev == previous_.end() || (cur != current_.end() && before(*cur, *prev))) {
      emit(*cur++, PairEventType::Enter, triggerEvents, contactEvents);
    } else if (cur == current_.end() || before(*prev, *cur)) {
      emit(*prev++, PairEventType::Exit, triggerEvents, contactEvents);
    } else {
      ++cur;
      ++prev;
    }
  }
  // Swapping keeps both buffers' memory; beginStep() clears the stale list.
  std::swap(current_, previous_);
}

}  // namespace tc

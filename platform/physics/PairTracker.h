#pragma once

#include <cstddef>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

namespace tc {

/// Turns the set of touching collider pairs seen in each step into enter/exit events.
/// Pairs are keyed by their two collider handles, so the result does not depend on the
/// order in which pairs are reported, nor on how often the same pair is reported.
class PairTracker {
 public:
  void reserve(std::size_t pairs);

  /// Starts collecting the pairs of a new step.
  void beginStep();
  /// Reports that two colliders touch in this step. `isTrigger` picks the event list;
  /// the user data are kept so that exits can still name a removed collider.
  void add(ColliderId a, uint64_t userDataA, ColliderId b, uint64_t userDataB, bool isTrigger);
  /// Compares this step's pairs with the previous step's and fills the two lists (cleared
  /// first) with one Enter per new pair and one Exit per vanished pair, ordered by pair.
  void endStep(std::vector<PairEvent>& triggerEvents, std::vector<PairEvent>& contactEvents);

  /// Pairs touching as of the last endStep().
  std::size_t pairCount() const { return previous_.size(); }

 private:
  struct Pair {
    ColliderId a, b;  // a < b
    uint64_t userDataA = 0, userDataB = 0;
    bool isTrigger = false;
  };
  static bool before(const Pair& x, const Pair& y);
  static bool same(const Pair& x, const Pair& y);
  static void emit(const Pair& p, PairEventType type, std::vector<PairEvent>& triggerEvents,
                   std::vector<PairEvent>& contactEvents);

  std::vector<Pair> current_;
  std::vector<Pair> previous_;
};

}  // namespace tc

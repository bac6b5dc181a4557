#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/packages/RacingLine.h"

namespace tc {

class GameObject;
class Enemy;
class Player;
class PositionSystem;

/// The true order of a race: riders that finished come first, in finishing order; the others
/// by race progress, that is lap-line crossings counted, then metres along the racing line
/// from the lap line. It answers the player's place at any moment, so the live position display
/// can be checked against it. Allocation-free after prepare().
class RaceStandings {
 public:
  /// Reads a race level: the racing line (the object "racingLine" under `root`), the lap line
  /// (the object tagged "lap" under `root`), the rivals (children of `rivals`) and the player's
  /// bike. False, and not ready, for a level without a racing line or lap line (rides).
  bool prepare(GameObject& root, GameObject* rivals, GameObject& player);
  bool ready() const { return ready_; }

  /// Metres of race covered by a rider at arc length `s` of a line of `length` whose lap line
  /// lies at `lapLine`, with `lap` crossings counted and `isPass` its lap guard. Negative
  /// behind the line before the first crossing. A rider that has just ridden over the line but
  /// whose crossing is not counted yet (its trigger reports the exit a metre or two later) is
  /// already credited with it.
  static float progress(float s, float lapLine, float length, int lap, bool isPass);

  /// The player's place now (1 = leading). `posOrder` is the finish order so far.
  int place(const std::vector<Ref<GameObject>>& posOrder);
  /// Number of riders, the player included.
  int riders() const { return static_cast<int>(rivals_.size()) + 1; }

  /// Makes every rival's overtake-trigger pair match the order of the last place() call: the
  /// front trigger is the active one of a rival ahead of the player, the back one of a rival
  /// behind, so the next overtake is counted from the true order.
  void syncTriggers() const;

 private:
  struct Rider {
    Ref<GameObject> object;
    Ref<Enemy> enemy;
    Ref<Player> player;
    Ref<PositionSystem> front;
    Ref<PositionSystem> back;
    float hint = 0;       ///< arc length found last time, where the next search starts
    bool placed = false;  ///< hint holds a result
    float progress = 0;
    bool ahead = false;  ///< ahead of the player at the last place() call
  };
  float measure(Rider& r) const;
  static bool finished(const std::vector<Ref<GameObject>>& posOrder, const GameObject* o,
                       size_t* at = nullptr);

  bool ready_ = false;
  RacingLine line_;
  float lapLine_ = 0;
  Rider player_;
  std::vector<Rider> rivals_;
};

}  // namespace tc

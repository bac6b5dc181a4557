#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class GamePlayManager;

/// Lap counting of the player's bike: leaving the lap trigger counts a lap, or on the final lap
/// finishes the race; leaving the mid trigger re-arms the count.
class Player : public Component {
 public:
  Ref<GamePlayManager> gpm;
  /// Lap-line crossings counted so far.
  int lap = 0;
  /// The lap line was just counted; no further crossing counts before the mid trigger.
  bool isPass = false;
  /// The rider object on the bike.
  Ref<GameObject> driver;

  void onTriggerExit(Collider& other) override;
  void resetPass();
};

}  // namespace tc

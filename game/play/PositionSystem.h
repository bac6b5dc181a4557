#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class GamePlayManager;
class Text;

/// One of the pair of overtake triggers a rival carries. The player's "check" collider leaving
/// the active trigger moves the live position by one (shown through the manager) and hands over
/// to the other trigger.
class PositionSystem : public Component {
 public:
  /// The live position display, as the scene names it; the manager's setLivePlace writes it.
  Ref<Text> Dialog;
  /// Looked up when the trigger starts.
  Ref<GamePlayManager> gpm;
  /// Front trigger of the pair: leaving it means the player got ahead of this rival.
  bool isFront = false;
  Ref<GameObject> otherCollider;

  void start() override;
  void onTriggerExit(Collider& other) override;

  /// "1ST", "2ND", "3RD", "4TH".."8TH"; null outside 1..8.
  static const char* placeText(int position);
};

}  // namespace tc

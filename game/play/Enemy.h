#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GamePlayManager;

/// A rival's lap counting and display name. On its final crossing of the lap line the rival
/// stops (its car controller lets go) and joins the finish order.
class Enemy : public Component {
 public:
  Enemy();

  Ref<GamePlayManager> gpm;
  /// Display names to draw from; 13 entries.
  std::vector<std::string> nameArray;
  std::string bikerName = "Enemy";
  int lap = 0;
  bool isPass = false;

  void start() override;
  void onTriggerExit(Collider& other) override;
  void resetPass();
};

}  // namespace tc

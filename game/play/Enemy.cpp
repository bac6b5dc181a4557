#include "game/play/Enemy.h"

#include <algorithm>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Collider.h"

namespace tc {

Enemy::Enemy()
    : nameArray{"Jack", "Rico", "Milo", "Dax",  "Vince", "Leo", "Nico",
                "Axel", "Ivan", "Zane", "Omar", "Finn",  "Kurt"} {}

void Enemy::start() {
  if (nameArray.empty()) return;
  const int n = static_cast<int>(nameArray.size());
  int pick = Random::range(0, n);
  // Rivals of one race go by different names, so the finish list names each rider once: the
  // draw moves on past names that rivals before this one (in hierarchy order) already took.
  GameObject* group = gameObject().parent();
  auto taken = [&](const std::string& name) {
    if (!group) return false;
    for (size_t i = 0; i < group->childCount(); ++i) {
      GameObject* o = group->child(i);
      if (o == &gameObject()) break;
      if (auto* e = o->getComponent<Enemy>(); e && e->bikerName == name) return true;
    }
    return false;
  };
  for (int k = 0; k < n && taken(nameArray[static_cast<size_t>(pick)]); ++k) pick = (pick + 1) % n;
  bikerName = nameArray[static_cast<size_t>(pick)];
}

void Enemy::onTriggerExit(Collider& other) {
  const int n = GameConstants::activeLevel;
  if (other.compareTag("lap") && !isPass && n >= 1 && n <= 20) {
    if (lap < GameConstants::riderCount[static_cast<size_t>(n - 1)]) {
      ++lap;
    } else {
      if (auto* car = gameObject().getComponent<CarController>()) car->setCanBeControlled(false);
      // Once in the finish list, always once: a second finish (after a pass of the mid
      // trigger while rolling out) does not enter the rider again.
      if (gpm &&
          std::find(gpm->posOrder.begin(), gpm->posOrder.end(), &gameObject()) == gpm->posOrder.end()) {
        gpm->posOrder.push_back(&gameObject());
        gpm->setPositions();
      }
      Log::plain("stopped: " + gameObject().name());
    }
    isPass = true;
  }
  if (other.compareTag("mid")) isPass = false;
}

void Enemy::resetPass() {
  isPass = false;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Enemy, {
  c.field("gpm", &Enemy::gpm)
      .field("nameArray", &Enemy::nameArray)
      .field("bikerName", &Enemy::bikerName)
      .field("lap", &Enemy::lap)
      .field("isPass", &Enemy::isPass);
  c.op("resetPass", &Enemy::resetPass);
})

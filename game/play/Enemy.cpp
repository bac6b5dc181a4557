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
  bikerName = nameArray.empty()
                  ? bikerName
                  : nameArray[static_cast<size_t>(Random::range(0, static_cast<int>(nameArray.size())))];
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

/*
 * Counts the player's laps from two triggers that must be left in turn, and ends the race on the
 * crossing after the last counted one.
 */
#include "game/play/Player.h"

#include <algorithm>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace tc {

void Player::onTriggerExit(Collider& other) {
  const int n = GameConstants::activeLevel;
  if (other.compareTag("lap") && !isPass && n >= 1 && n <= 20) {
    // With a riderCount entry of 2, two crossings raise lap to 2 and the third takes the finish
    // branch, where the posOrder search keeps the bike from being listed twice.
    if (lap < GameConstants::riderCount[static_cast<size_t>(n - 1)]) {
      ++lap;
      if (gpm) ++gpm->playerLap;
    } else if (gpm &&
               std::find(gpm->posOrder.begin(), gpm->posOrder.end(), &gameObject()) == gpm->posOrder.end()) {
      gpm->posOrder.push_back(&gameObject());
      gpm->setPositions();
      GameConstants::isLevelComplete = true;
    }
    isPass = true;
  }
  if (other.compareTag("mid")) isPass = false;
}

void Player::resetPass() {
  isPass = false;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Player, {
  c.field("gpm", &Player::gpm)
      .field("lap", &Player::lap)
      .field("isPass", &Player::isPass)
      .field("driver", &Player::driver);
  c.op("resetPass", &Player::resetPass);
})

#include "game/play/PositionSystem.h"

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Widgets.h"

namespace tc {

const char* PositionSystem::placeText(int position) {
  static const char* const texts[] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
  return position >= 1 && position <= 8 ? texts[position - 1] : nullptr;
}

void PositionSystem::start() {
  if (Engine* e = Engine::current()) gpm = e->findObjectOfType<GamePlayManager>();
}

void PositionSystem::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("check") || GameConstants::isLevelComplete || !gpm) return;
  // A pair also fires when a rival laps the player or swerves round a bike at rest: a count
  // that the race order does not bear out is left to the manager's correction.
  const int counted = gpm->PositionInt + (isFront ? -1 : 1);
  if (gpm->truePlace() > 0 && counted != gpm->truePlace()) return;
  gpm->PositionInt = counted;
  if (otherCollider) otherCollider->setActive(true);
  gameObject().setActive(false);
  gpm->setLivePlace(gpm->PositionInt);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(PositionSystem, {
  c.field("Dialog", &PositionSystem::Dialog)
      .field("gpm", &PositionSystem::gpm)
      .field("isFront", &PositionSystem::isFront)
      .field("otherCollider", &PositionSystem::otherCollider);
})

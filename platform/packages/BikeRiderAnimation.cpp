/*
 * Tilts the rider model sideways with the lean of the bike or car controller on its parent object,
 * starting from the pose captured in start(), and passes the hand placement switch to the Animator
 * each frame.
 */
#include "platform/anim/Animator.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"

namespace tc {

void BikeRiderAnimation::start() {
  anim_ = gameObject().getComponent<Animator>();
  if (Transform* p = transform().parent()) {
    bike_ = p->gameObject().getComponent<BikeController>();
    // The car is looked up only when the parent has no bike; with neither, bikeLean() gives 0 and
    // the rider keeps its rest pose.
    if (!bike_.get()) car_ = p->gameObject().getComponent<CarController>();
  }
  rest_ = transform().localRotation;
}

float BikeRiderAnimation::bikeLean() const {
  if (const BikeController* bike = bike_.get()) return bike->lean();
  const CarController* car = car_.get();
  return car ? car->lean() : 0.0f;
}

void BikeRiderAnimation::update() {
  if (Animator* anim = anim_.get()) anim->setHandGoalsActive(handPlacement);
  // A fallen bike's roll is not a lean into a corner: the rider goes down with the bike as it is.
  const BikeController* bike = bike_.get();
  const bool fallen = bike && bike->crashState().active();
  const float extra = fallen ? 0.0f : bikeLean() * bodyLean;
  // Built from rest_ each time, so the tilt never accumulates: a lean of 40 with bodyLean 0.5
  // gives 20 degrees about local z.
  transform().localRotation = rest_ * glm::angleAxis(glm::radians(extra), glm::vec3(0, 0, 1));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeRiderAnimation, {
  c.field("handPlacement", &BikeRiderAnimation::handPlacement)
      .field("bodyLean", &BikeRiderAnimation::bodyLean);
})

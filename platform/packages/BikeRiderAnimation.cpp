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
    car_ = bike_ ? nullptr : p->gameObject().getComponent<CarController>();
  }
  rest_ = transform().localRotation;
}

float BikeRiderAnimation::bikeLean() const {
  if (bike_) return bike_->lean();
  return car_ ? car_->lean() : 0.0f;
}

void BikeRiderAnimation::update() {
  if (anim_) anim_->setHandGoalsActive(handPlacement);
  // A fallen bike's roll is not a lean into a corner: the rider goes down with the bike as it is.
  const bool fallen = bike_ && bike_->crashState().active();
  const float extra = fallen ? 0.0f : bikeLean() * bodyLean;
  transform().localRotation = rest_ * glm::angleAxis(glm::radians(extra), glm::vec3(0, 0, 1));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeRiderAnimation, {
  c.field("handPlacement", &BikeRiderAnimation::handPlacement)
      .field("bodyLean", &BikeRiderAnimation::bodyLean);
})

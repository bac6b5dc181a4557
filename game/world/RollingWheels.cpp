/*
 * Looks up the vehicle's controller once at start, preferring a bike over a car, then converts its
 * speed to a wheel rate for the spinners on every update.
 */
#include "game/world/RollingWheels.h"

#include <glm/gtc/constants.hpp>

#include "game/world/WheelRotator.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"

namespace tc {

void RollingWheels::start() {
  bike_ = gameObject().getComponent<BikeController>();
  if (!bike_.get()) car_ = gameObject().getComponent<CarController>();
}

void RollingWheels::update() {
  const BikeController* bike = bike_.get();
  const CarController* car = car_.get();
  const float speed = bike ? bike->speed() : car ? car->speed() : 0.0f;  // m/s
  // With radius 0.34 the circumference is about 2.14 m, so 10 m/s gives about 281 rpm. A radius of
  // zero or less gives 0 instead of dividing.
  const float rpm = wheelRadius > 0 ? speed / (glm::two_pi<float>() * wheelRadius) * 60.0f : 0.0f;
  for (const Ref<WheelRotator>& w : wheels)
    if (WheelRotator* spinner = w.get()) spinner->rotationSpeed = rpm;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(RollingWheels, {
  c.field("wheels", &RollingWheels::wheels).field("wheelRadius", &RollingWheels::wheelRadius);
})

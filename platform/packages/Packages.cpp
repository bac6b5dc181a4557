// First, simple versions of the vehicle and route packages, good enough for headless play.
#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

void BikeFollowCamera::lateUpdate() {
  if (!target) return;
  const Transform& tt = target->transform();
  glm::vec3 back = tt.forward();
  back.y = 0;
  if (glm::length(back) < 1e-4f) back = {0, 0, 1};
  back = glm::normalize(back);
  glm::vec3 want = tt.position() - back * distance + glm::vec3(0, height, 0);
  Transform& t = transform();
  float k = std::min(1.0f, damping * static_cast<float>(Time::deltaTime()));
  t.setPosition(glm::mix(t.position(), want, k));
  glm::vec3 look =
      riderReference ? riderReference->transform().position() : tt.position() + glm::vec3(0, 1, 0);
  t.lookAt(look);
}

void CarController::fixedUpdate() {
  if (!canBeControlled || !path || path->childCount() == 0) {
    speed_ = 0;
    return;
  }
  float dt = static_cast<float>(Time::fixedDeltaTime());
  float target = topSpeed * (0.75f + 0.25f * std::clamp(skill, 0.0f, 1.0f));
  speed_ = std::min(target, speed_ + acceleration * dt);
  Transform& t = transform();
  nextPoint = std::clamp(nextPoint, 0, static_cast<int>(path->childCount()) - 1);
  glm::vec3 goal = path->child(nextPoint)->transform().position();
  glm::vec3 to = goal - t.position();
  to.y = 0;
  if (glm::length(to) < 4.0f) {
    nextPoint = (nextPoint + 1) % static_cast<int>(path->childCount());
    return;
  }
  glm::quat want = Transform::lookRotation(to);
  t.setRotation(glm::slerp(t.rotation(), want, std::min(1.0f, 5.0f * dt)));
  glm::vec3 step = glm::normalize(to) * speed_ * dt;
  if (auto* rb = gameObject().getComponent<Rigidbody>(); rb && !rb->isKinematic) {
    glm::vec3 v = rb->velocity();
    rb->setVelocity(glm::normalize(to) * speed_ + glm::vec3(0, v.y, 0));
    rb->setAngularVelocity(glm::vec3(0));
  } else {
    t.setPosition(t.position() + step);
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeRiderAnimation, { c.field("handPlacement", &BikeRiderAnimation::handPlacement); })
TC_REGISTER_COMPONENT(BikeFollowCamera, {
  c.field("target", &BikeFollowCamera::target)
      .field("riderReference", &BikeFollowCamera::riderReference)
      .field("distance", &BikeFollowCamera::distance)
      .field("height", &BikeFollowCamera::height)
      .field("damping", &BikeFollowCamera::damping);
})
TC_REGISTER_COMPONENT(CarController, {
  c.field("canBeControlled", &CarController::canBeControlled)
      .field("path", &CarController::path)
      .field("topSpeed", &CarController::topSpeed)
      .field("skill", &CarController::skill)
      .field("acceleration", &CarController::acceleration)
      .field("nextPoint", &CarController::nextPoint);
})

#include "platform/packages/BikeController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

void BikeController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    speed_ = 0;
    return;
  }
  if (crash) {
    if (!crash_.active())
      crash_.begin(speed_, lean_, gameObject().getComponent<BoxCollider>(), transform().lossyScale());
    speed_ = crash_.step(transform(), rb, dt);
    lean_ = crash_.roll();
    return;
  }
  if (crash_.active()) crash_.reset();
  ride(dt);
}

void BikeController::ride(float dt) {
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  float th = throttle_, st = steer_;
  if (!externalControl)
    if (Input* in = Engine::current()->service<Input>()) {
      th = in->throttle() - in->brake();
      st = in->steer();
    }
  if (th > 0)
    speed_ = std::min(topSpeed, speed_ + acceleration * th * dt);
  else if (th < 0)
    speed_ = std::max(0.0f, speed_ + braking * th * dt);
  else
    speed_ = std::max(0.0f, speed_ - 2.0f * dt);
  float yawRate = st * handling * 1.6f * std::min(1.0f, speed_ / 6.0f);
  Transform& t = transform();
  glm::vec3 e = t.eulerAngles();
  e.y += glm::degrees(yawRate * dt);
  lean_ += (-st * maxLean * std::min(1.0f, speed_ / 10.0f) - lean_) * std::min(1.0f, 8.0f * dt);
  t.setEulerAngles({0, e.y, lean_});
  glm::vec3 fwd = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
  if (rb) {
    glm::vec3 v = rb->velocity();
    rb->setVelocity(fwd * speed_ + glm::vec3(0, v.y, 0));
    rb->setAngularVelocity(glm::vec3(0));
  } else {
    t.setPosition(t.position() + fwd * speed_ * dt);
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeController, {
  c.field("topSpeed", &BikeController::topSpeed)
      .field("acceleration", &BikeController::acceleration)
      .field("braking", &BikeController::braking)
      .field("handling", &BikeController::handling)
      .field("maxLean", &BikeController::maxLean)
      .field("crash", &BikeController::crash)
      .field("externalControl", &BikeController::externalControl);
  c.op("setCrash", &BikeController::setCrash);
})

#include "platform/packages/BikeCrash.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Half width and bottom of a bike without a box collider, metres.
constexpr float kDefaultHalfWidth = 0.3f;

glm::quat rollAbout(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}
}  // namespace

void BikeCrash::begin(float speed, float lean, const BoxCollider* box, const glm::vec3& scale) {
  active_ = true;
  speed_ = std::max(0.0f, speed);
  startRoll_ = roll_ = lean;
  // Positive roll about the forward axis tips the top towards -x.
  side_ = lean >= 0.0f ? 1.0f : -1.0f;
  elapsed_ = 0;
  float halfWidth = kDefaultHalfWidth, bottom = 0.0f;
  if (box) {
    halfWidth = std::abs(box->size.x * scale.x) * 0.5f;
    bottom = (box->center.y - std::abs(box->size.y) * 0.5f) * scale.y;
  }
  pivotToOrigin_ = {side_ * halfWidth, -bottom, 0.0f};
}

float BikeCrash::step(Transform& t, Rigidbody* body, float dt) {
  if (!active_) return 0.0f;
  elapsed_ += dt;
  speed_ = std::max(0.0f, speed_ - deceleration * dt);
  float k = tipSeconds > 0 ? std::min(1.0f, elapsed_ / tipSeconds) : 1.0f;
  // Eases in like a fall: slow at first, fastest as it lands.
  float target = side_ * tipAngle;
  float newRoll = startRoll_ + (target - startRoll_) * k * k;

  glm::vec3 e = t.eulerAngles();
  glm::quat yaw = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0));
  glm::vec3 shift = yaw * (rollAbout(newRoll) * pivotToOrigin_ - rollAbout(roll_) * pivotToOrigin_);
  roll_ = newRoll;
  glm::vec3 fwd = yaw * glm::vec3(0, 0, 1);

  if (body) {
    glm::vec3 v = body->velocity();
    glm::vec3 p = t.position() + shift;
    // Stopped: the contact with the ground would nudge a bike lying on its edge sideways.
    if (speed_ <= 0.0f) {
      if (!holding_) holdAt_ = p, holding_ = true;
      holdAt_ += glm::vec3(shift.x, 0, shift.z);
      p.x = holdAt_.x;
      p.z = holdAt_.z;
    }
    body->teleport(p, yaw * rollAbout(roll_));
    // No bounce: the body may fall under gravity but never gains upward speed.
    body->setVelocity(fwd * speed_ + glm::vec3(0, std::min(v.y, 0.0f), 0));
    body->setAngularVelocity(glm::vec3(0));
  } else {
    t.setPosition(t.position() + shift + fwd * speed_ * dt);
    t.setRotation(yaw * rollAbout(roll_));
  }
  return speed_;
}

}  // namespace tc

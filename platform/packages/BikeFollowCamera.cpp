#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"

namespace tc {

namespace {
/// A target that moved further than this since the last frame was warped: the camera jumps.
constexpr float kSnapDistance = 20.0f;
constexpr float kPi = 3.14159265f;
/// The view's widening follows the speed at this rate, 1/s: a crash narrows it smoothly.
constexpr float kFovEase = 3.0f;

float wrapAngle(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}
}  // namespace

void BikeFollowCamera::shake(float amount, float seconds) {
  if (seconds <= 0 || amount <= 0) return;
  shakeSize_ = amount;
  shakeLeft_ = shakeTotal_ = seconds;
  shakeTime_ = 0;
}

// Frame-rate independent easing: the same share of the heading gap closes per second at any
// frame time. Distance and height are never eased: that is what keeps the bike's size steady.
void BikeFollowCamera::lateUpdate() {
  if (!target) return;
  const Transform& tt = target->transform();
  glm::vec3 fwd = tt.forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-4f) fwd = {0, 0, 1};
  fwd = glm::normalize(fwd);
  float bikeYaw = std::atan2(fwd.x, fwd.z);
  float turnRate = 0;
  const BikeController* bike = target->getComponent<BikeController>();
  if (bike) {
    turnRate = bike->handlingModel().yawRate();
    bool crashed = bike->crashState().active();
    if (crashed && !wasCrashed_) shake(shakeAmount, shakeSeconds);
    wasCrashed_ = crashed;
    // A knock on a wall jolts the view by how hard it was (a fall's shake is already running).
    if (bike->knocks() != seenKnocks_ && !crashed)
      shake(shakeAmount * (0.25f + 0.75f * bike->lastKnockVolume()), 0.5f * shakeSeconds);
    seenKnocks_ = bike->knocks();
  }
  float dt = static_cast<float>(Time::deltaTime());
  if (bike && dt > 0) {
    float k = std::clamp(std::abs(bike->speed()) / std::max(1.0f, bike->topSpeed), 0.0f, 1.0f);
    float want = widenAtTop * k * k;
    fovGain_ += (want - fovGain_) * (1.0f - std::exp(-kFovEase * dt));
  }
  glm::vec3 at = tt.position();
  if (!placed_ || glm::distance(at, lastTarget_) > kSnapDistance) {
    yaw_ = bikeYaw;
    placed_ = true;
  } else if (dt > 0) {
    float want = bikeYaw + turnRate * lookAhead;
    float k = 1.0f - std::exp(-std::max(0.0f, damping) * dt);
    yaw_ = wrapAngle(yaw_ + wrapAngle(want - yaw_) * k);
  }
  lastTarget_ = at;
  glm::vec3 back(std::sin(yaw_), 0, std::cos(yaw_));
  glm::vec3 pos = at - back * distance + glm::vec3(0, height, 0);
  if (shakeLeft_ > 0 && dt > 0) {
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    shakeTime_ += dt;
    // Two unrelated wobbles across and up, dying away linearly: the same every run.
    float a = shakeSize_ * (shakeLeft_ / shakeTotal_);
    glm::vec3 right(back.z, 0, -back.x);
    pos += right * (a * std::sin(shakeTime_ * 47.0f)) +
           glm::vec3(0, a * 0.7f * std::sin(shakeTime_ * 61.0f + 1.3f), 0);
  }
  Transform& t = transform();
  t.setPosition(pos);
  glm::vec3 look = riderReference ? riderReference->transform().position() : at + glm::vec3(0, 1, 0);
  if (glm::distance(look, pos) > 1e-3f) t.lookAt(look);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeFollowCamera, {
  c.field("target", &BikeFollowCamera::target)
      .field("riderReference", &BikeFollowCamera::riderReference)
      .field("distance", &BikeFollowCamera::distance)
      .field("height", &BikeFollowCamera::height)
      .field("damping", &BikeFollowCamera::damping)
      .field("lookAhead", &BikeFollowCamera::lookAhead)
      .field("shakeAmount", &BikeFollowCamera::shakeAmount)
      .field("shakeSeconds", &BikeFollowCamera::shakeSeconds)
      .field("widenAtTop", &BikeFollowCamera::widenAtTop);
})

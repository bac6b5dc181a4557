#include "platform/packages/BikeHandling.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
constexpr float kG = 9.81f;
/// Steering input followed per second: full lock in about an eighth of a second.
constexpr float kSteerRate = 8.0f;
/// Lean and pitch follow their targets at this rate, 1/s.
constexpr float kLeanRate = 7.0f;
constexpr float kPitchRate = 10.0f;
/// Rolling resistance with the throttle shut, m/s².
constexpr float kCoast = 1.5f;
/// Share of a sideways shove lost per second.
constexpr float kShoveDecay = 5.0f;
/// A difference between the speed asked for and the speed the body has that means a contact, m/s.
constexpr float kContactSlack = 0.5f;
/// A contact that leaves the bike going within about 2.5 degrees of its heading did not turn it.
constexpr float kStraightOn = 0.999f;

float approach(float from, float to, float maxStep) {
  return from < to ? std::min(to, from + maxStep) : std::max(to, from - maxStep);
}

float gravityY() {
  Engine* e = Engine::current();
  PhysicsSystem* ps = e ? e->service<PhysicsSystem>() : nullptr;
  return ps ? ps->world().gravity().y : -kG;
}
}  // namespace

float BikeHandling::steerEase(const BikeSpec& stats, float speed) {
  float top = std::max(1.0f, stats.topSpeed);
  float x = std::clamp(std::abs(speed) / top, 0.0f, 1.0f);
  return 1.0f - (1.0f - std::clamp(stats.steerAtTop, 0.0f, 1.0f)) * x;
}

float BikeHandling::contactKeep(float angleDeg, float speed) {
  float a = std::clamp(std::abs(angleDeg), 0.0f, 90.0f);
  if (a >= kHeadOnAngle) return 0.0f;
  // The exponent grows with speed: the same angle costs a fast bike a larger share.
  float p = 5.0f + 4.0f * std::clamp(std::abs(speed) / 40.0f, 0.0f, 1.0f);
  return std::pow(std::cos(glm::radians(a)), p);
}

bool BikeHandling::throwsRider(float angleDeg, float speed) {
  float a = std::clamp(std::abs(angleDeg), 0.0f, 90.0f);
  return std::abs(speed) * std::sin(glm::radians(a)) > kThrowSpeed;
}

float BikeHandling::maxYawRate(const BikeSpec& stats, float speed) {
  float v = std::abs(speed);
  if (v < 1e-3f) return 0.0f;
  return steerEase(stats, v) * std::min({kMaxYawRate * stats.handling, v / kMinRadius, grip(stats) / v});
}

void BikeHandling::step(const BikeSpec& stats, float throttle, float steer, float dt, Transform& t,
                        Rigidbody* body, float& speed, float& lean) {
  if (dt <= 0) return;
  float halfWidth = 0, halfLength = 0, below = 0;
  if (const BoxCollider* box = t.gameObject().getComponent<BoxCollider>()) {
    glm::vec3 scale = t.lossyScale();
    glm::vec3 size = glm::abs(box->size * scale);
    halfWidth = size.x * 0.5f;
    halfLength = size.z * 0.5f;
    // A box reaching below the bike's origin holds the origin that much higher.
    below = std::max(0.0f, size.y * 0.5f - box->center.y * scale.y);
  }
  throttle = std::clamp(throttle, -1.0f, 1.0f);
  steer = std::clamp(steer, -1.0f, 1.0f);

  glm::vec3 pos = t.position();
  glm::vec3 fwd = t.forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-4f) fwd = {0, 0, 1};
  fwd = glm::normalize(fwd);
  float yaw = std::atan2(fwd.x, fwd.z);

  // What the last step really did: contacts slow the bike or shove it aside.
  glm::vec3 v = body ? body->velocity() : fwd * speed + shove_;
  glm::vec3 vh(v.x, 0, v.z);
  sinceHeadOn_ += dt;
  sinceContact_ += dt;
  // The first step after a reset sets the body going: there is no contact to read yet.
  if (body && moved_) {
    float along = glm::dot(vh, fwd);
    float moving = glm::length(vh);
    bool slowed = speed >= 0 ? along < speed - kContactSlack : along > speed + kContactSlack;
    // Slowed without being turned aside: something slower in the way (a rider ahead).
    bool straight = moving > kContactSlack && along > moving * kStraightOn;
    if (slowed && straight) {
      speed = along;
      shove_ = vh - fwd * along;
    } else if (slowed && speed > kContactSlack) {
      float angle =
          moving > kContactSlack ? glm::degrees(std::acos(std::clamp(along / moving, -1.0f, 1.0f))) : 90.0f;
      lastImpact_ = {angle, speed, contactKeep(angle, speed),
                     speed * std::sin(glm::radians(std::min(angle, 90.0f))), throwsRider(angle, speed)};
      ++impacts_;
      sinceContact_ = 0;
      shove_ = glm::vec3(0.0f);
      if (angle < kHeadOnAngle && moving > kContactSlack) {
        // Glancing: the contact left the bike a way on along the wall. Turn onto it, paying for
        // the hit by its angle and speed.
        speed *= lastImpact_.kept;
        fwd = vh / moving;
        yaw = std::atan2(fwd.x, fwd.z);
      } else {
        // Head-on: stop with a small rebound, so the nose never stays pressed into the wall.
        lastImpact_.kept = 0;
        speed = -kRebound;
        sinceHeadOn_ = 0;
      }
    } else {
      if (slowed) speed = along;
      if (along > speed + kContactSlack) speed = std::min(along, stats.topSpeed);
      shove_ = vh - fwd * along;
    }
  }
  float decay = std::exp(-kShoveDecay * dt);
  shove_ *= decay;
  if (float s = glm::length(shove_); s > kMaxShove) shove_ *= kMaxShove / s;

  ground_.probe(pos, fwd, halfLength, body);
  bool grounded = ground_.grounded || !body;

  // Winding the steering on slows with speed; centring it never does.
  float ease = steerEase(stats, speed);
  bool windingOn = std::abs(steer) > std::abs(steer_) && steer * steer_ >= 0;
  steer_ = approach(steer_, steer, kSteerRate * (windingOn ? ease * ease : 1.0f) * dt);
  if (grounded) {
    // Throttle picks a share of top speed; the pull tapers as the bike nears it.
    float top = std::max(0.0f, stats.topSpeed);
    // Off the road the surface holds the bike below its own top speed and gives less grip.
    float surfaceTop = top * std::clamp(surface_.topShare, 0.0f, 1.0f);
    if (speed > surfaceTop) speed = std::max(surfaceTop, speed - kSurfaceSlow * dt);
    if (throttle > 0) {
      float target = top * throttle;
      if (speed < target) {
        float k = top > 0 ? std::clamp(speed / top, 0.0f, 1.0f) : 1.0f;
        speed = std::min(target, speed + stats.acceleration * throttle * (1.0f - 0.6f * k * k) * dt);
      } else {
        speed = std::max(target, speed - kCoast * dt);
      }
    } else if (throttle < 0) {
      if (speed > 0.05f)
        speed = std::max(0.0f, speed + stats.braking * throttle * dt);
      else
        speed = std::max(-kReverseSpeed * -throttle, speed + 0.5f * stats.acceleration * throttle * dt);
    } else {
      speed = approach(speed, 0.0f, kCoast * dt);
    }
    float sign = speed >= 0 ? 1.0f : -1.0f;
    BikeSpec onSurface = stats;
    onSurface.handling *= std::clamp(surface_.grip, 0.05f, 1.0f);
    yawRate_ = steer_ * maxYawRate(onSurface, speed) * sign;
    // Just after a head-on hit the rider walks the bike round, whichever way it rolls.
    if (sinceHeadOn_ < kPivotWindow && std::abs(speed) < 3.0f)
      yawRate_ = steer_ * kPivotRate * stats.handling;
  } else {
    yawRate_ = 0;
  }
  yaw += yawRate_ * dt;
  fwd = {std::sin(yaw), 0, std::cos(yaw)};

  // Lean into the turn by the angle it needs; nose along the slope.
  float wantLean = -glm::degrees(std::atan(speed * yawRate_ / kG));
  wantLean = std::clamp(wantLean, -stats.maxLean, stats.maxLean);
  lean += (wantLean - lean) * (1.0f - std::exp(-kLeanRate * dt));
  float wantPitch = ground_.grounded ? ground_.pitch : pitch_;
  pitch_ += (wantPitch - pitch_) * (1.0f - std::exp(-kPitchRate * dt));

  glm::quat rot = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) *
                  glm::angleAxis(glm::radians(-pitch_), glm::vec3(1, 0, 0)) *
                  glm::angleAxis(glm::radians(lean), glm::vec3(0, 0, 1));
  // A leaning box stands on its lower corner: lift the bike by that much.
  float lift = kClearance + below + halfWidth * std::sin(glm::radians(std::abs(lean)));
  glm::vec3 vel = fwd * speed + shove_;

  moved_ = true;
  if (body) {
    vel.y = ground_.verticalSpeed(pos.y, v.y, lift, dt, gravityY(), kMaxRise);
    t.setRotation(rot);
    body->setVelocity(vel);
    body->setAngularVelocity(glm::vec3(0));
  } else {
    t.setRotation(rot);
    t.setPosition(pos + vel * dt);
  }
}

}  // namespace tc

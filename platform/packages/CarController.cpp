/*
 * Drives a rival along a closed line in fixed steps. The first controlled step prepares the line
 * and home lane; after that each step lets avoid() adjust the wanted lane and speed cap, the line
 * driver turns them into throttle and steering, and the handling moves the body and updates speed_
 * and lean_. A registry shared by all instances lets rivals see each other. A timer watches for
 * lack of progress and triggers unstick().
 */
#include "platform/packages/CarController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Sideways lane change, m/s.
constexpr float kLaneRate = 2.5f;
/// Lane kept off the edge of the track, metres.
constexpr float kEdgeMargin = 0.8f;
/// Braking while rolling to a stop after the switch went off (share of full brake).
constexpr float kStopBrake = 0.5f;
/// Rolling speed after being put back on the line, m/s.
constexpr float kUnstuckSpeed = 3.0f;

// A function-local static is built on first use, so it is ready whenever the first controller is
// enabled. The 64 is reserved capacity, not a limit.
std::vector<CarController*>& registry() {
  static std::vector<CarController*> r = [] {
    std::vector<CarController*> v;
    v.reserve(64);
    return v;
  }();
  return r;
}

// Moves by at most maxStep and stops exactly at the target, so the lane cannot overshoot and
// oscillate.
float approach(float from, float to, float maxStep) {
  return from < to ? std::min(to, from + maxStep) : std::max(to, from - maxStep);
}

// Uses the world scale, and abs() keeps a mirrored object's width positive. Without a box the
// result is 0, leaving only the fixed margins in keepClear().
float halfWidthOf(const GameObject& o) {
  const BoxCollider* box = o.getComponent<BoxCollider>();
  return box ? std::abs(box->size.x * o.transform().lossyScale().x) * 0.5f : 0.0f;
}
}  // namespace

const std::vector<CarController*>& CarController::all() {
  return registry();
}

void CarController::onEnable() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void CarController::onDisable() {
  std::erase(registry(), this);
}

BikeSpec CarController::stats() const {
  float k = std::clamp(skill, 0.0f, 1.0f);
  return {topSpeed, acceleration, braking, 0.85f + 0.25f * k, 32.0f};
}

void CarController::prepare() {
  prepared_ = true;
  if (path) line_.setFromChildren(*path, true);
  driver_.reset();
  glm::vec3 pos = transform().position();
  float s = line_.project(pos);
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  // The signed sideways offset of the starting place, right positive. With a half width of 5.5 the
  // edge is 4.7, so a rival starting 6 m to the right gets lane 4.7.
  homeLane_ = std::clamp(glm::dot(pos - line_.pointAt(s), line_.rightAt(s)), -edge, edge);
  lane_ = homeLane_;
  // Each rival wanders to its own rhythm: take its place among its siblings.
  int index = 0;
  if (GameObject* parent = gameObject().parent())
    for (size_t i = 0; i < parent->childCount(); ++i)
      if (parent->child(i) == &gameObject()) index = static_cast<int>(i);
  phase_ = 1.7f * static_cast<float>(index);
  Engine* e = Engine::current();
  player_ = e ? e->findObjectOfType<BikeController>() : nullptr;
}

// wantLane and maxSpeed are both input and output: each rider considered works on the values left
// by the one before, so the registry order can affect the result.
void CarController::avoid(float s, float& wantLane, float& maxSpeed) const {
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  // Must match goal.braking in fixedUpdate(), so that the distance planned for other riders agrees
  // with the braking planned for bends.
  float planBraking = 6.0f + 4.0f * std::clamp(skill, 0.0f, 1.0f);
  glm::vec3 dir = line_.directionAt(s);
  glm::vec3 pos = transform().position();
  auto consider = [&](const GameObject& o, float speed) {
    glm::vec3 p = o.transform().position();
    // Only riders close by are placed on the line (the search is the costly part).
    if (glm::distance(p, pos) > 60.0f) return;
    LineDriver::Other other;
    // Only the part of the speed along the line counts: 20 m/s at 60 degrees to it is 10, and a
    // rider coming the other way is negative.
    other.speed = speed * glm::dot(o.transform().forward(), dir);
    other.halfWidth = halfWidthOf(o);
    LineDriver::locate(line_, s, p, other.ahead, other.lateral);
    LineDriver::keepClear(speed_, lane_, edge, planBraking, other, wantLane, maxSpeed);
  };
  for (const CarController* c : registry())
    if (c != this && c->isActiveAndEnabled()) consider(c->gameObject(), c->speed());
  if (player_ && player_->isActiveAndEnabled()) consider(player_->gameObject(), player_->speed());
}

void CarController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    // Zeroed while held, so the rival pulls away from rest once the body is dynamic again.
    speed_ = 0;
    return;
  }
  // A path needs two points to give a direction. Below 0.05 m/s the brake is released, but
  // stepping goes on until the lean is within 0.5 as well.
  if (!canBeControlled || !path || path->childCount() < 2) {
    // Let go: roll to a stop in a straight line.
    if (speed_ > 0.05f || std::abs(lean_) > 0.5f)
      handling_.step(stats(), speed_ > 0.05f ? -kStopBrake : 0.0f, 0, dt, transform(), rb, speed_, lean_);
    return;
  }
  if (!prepared_) prepare();
  controlledFor_ += dt;

  float k = std::clamp(skill, 0.0f, 1.0f);
  // Skill 0.8 swings up to 0.32 m either side of the home lane; skill 1 does not wander.
  float wander = (1.0f - k) * 1.6f * std::sin(0.9f * controlledFor_ + phase_);
  float edge = std::max(0.0f, trackHalfWidth - kEdgeMargin);
  float wantLane = std::clamp(homeLane_ + wander, -edge, edge);
  float maxSpeed = 1e9f;
  // Progress here is still that of the previous step, because drive() updates it further down.
  // This call has to come before lane_ moves towards wantLane.
  avoid(driver_.progress(), wantLane, maxSpeed);
  lane_ = approach(lane_, wantLane, kLaneRate * dt);

  LineDriver::Goal goal;
  goal.lane = lane_;
  // At skill 0.8 and top speed 26 this gives cruise 25.48, grip 11 and braking 9.2.
  goal.cruise = topSpeed * (0.9f + 0.1f * k);
  goal.grip = 7.0f + 5.0f * k;
  goal.braking = 6.0f + 4.0f * k;
  goal.maxSpeed = maxSpeed;
  BikeSpec s = stats();
  DriveCommand cmd = driver_.drive(line_, s, transform().position(), transform().forward(), speed_, goal);
  nextPoint = line_.nextPointAt(driver_.progress());
  handling_.step(s, cmd.throttle, cmd.steer, dt, transform(), rb, speed_, lean_);
  // Slow with the throttle open, or ramming the same wall again and again.
  bool gettingNowhere = cmd.throttle > 0.2f && (std::abs(speed_) < 1.0f || handling_.sinceHeadOn() < 1.0f);
  // One step of progress clears the timer, so the stuck time must be unbroken: 2.9 s stuck and
  // then one good step starts again from 0.
  stuckFor_ = gettingNowhere ? stuckFor_ + dt : 0;
  if (stuckFor_ >= stuckSeconds) unstick();
}

// Returns to the home lane rather than the current one, dropping any passing move under way. The
// present height is kept, since only the sideways place and heading are taken from the line.
void CarController::unstick() {
  stuckFor_ = 0;
  ++unstuck_;
  float s = driver_.progress();
  glm::vec3 dir = line_.directionAt(s);
  glm::vec3 at = line_.pointAt(s) + line_.rightAt(s) * homeLane_;
  at.y = transform().position().y;
  // Yaw is measured from +z towards +x, so a line running along +x gives 90 degrees.
  glm::quat facing = glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0, 1, 0));
  if (Rigidbody* rb = gameObject().getComponent<Rigidbody>()) {
    rb->teleport(at, facing);
    rb->setVelocity(dir * kUnstuckSpeed);
  } else {
    transform().setPosition(at);
    transform().setRotation(facing);
  }
  // Kept equal to the body's new velocity, so the next handling step continues from the same
  // speed.
  speed_ = kUnstuckSpeed;
  lean_ = 0;
  lane_ = homeLane_;
  handling_.reset();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CarController, {
  c.field("canBeControlled", &CarController::canBeControlled)
      .field("path", &CarController::path)
      .field("topSpeed", &CarController::topSpeed)
      .field("skill", &CarController::skill)
      .field("acceleration", &CarController::acceleration)
      .field("braking", &CarController::braking)
      .field("trackHalfWidth", &CarController::trackHalfWidth)
      .field("stuckSeconds", &CarController::stuckSeconds)
      .field("nextPoint", &CarController::nextPoint);
  c.op("setCanBeControlled", &CarController::setCanBeControlled);
})

// First, simple versions of the vehicle and route packages, good enough for headless play.
#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"
#include "platform/packages/RouteFollower.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

void BikeController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    speed_ = 0;
    return;
  }
  float th = throttle_, st = steer_;
  if (!externalControl)
    if (Input* in = Engine::current()->service<Input>()) {
      th = in->throttle() - in->brake();
      st = in->steer();
    }
  if (crash) th = 0, st = 0;
  if (th > 0)
    speed_ = std::min(topSpeed, speed_ + acceleration * th * dt);
  else if (th < 0)
    speed_ = std::max(0.0f, speed_ + braking * th * dt);
  else
    speed_ = std::max(0.0f, speed_ - 2.0f * dt);
  if (crash) speed_ = std::max(0.0f, speed_ - braking * dt);
  float yawRate = st * handling * 1.6f * std::min(1.0f, speed_ / 6.0f);
  Transform& t = transform();
  glm::vec3 e = t.eulerAngles();
  e.y += glm::degrees(yawRate * dt);
  lean_ += (-st * maxLean * std::min(1.0f, speed_ / 10.0f) - lean_) * std::min(1.0f, 8.0f * dt);
  t.setEulerAngles({0, e.y, crash ? 80.0f : lean_});
  glm::vec3 fwd = glm::angleAxis(glm::radians(e.y), glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 1);
  if (rb) {
    glm::vec3 v = rb->velocity();
    rb->setVelocity(fwd * speed_ + glm::vec3(0, v.y, 0));
    rb->setAngularVelocity(glm::vec3(0));
  } else {
    t.setPosition(t.position() + fwd * speed_ * dt);
  }
}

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

void RouteFollower::pause(float seconds) {
  paused_ = true;
  resumeAt_ = seconds > 0 ? Time::time() + seconds : -1;
}

void RouteFollower::resume() {
  paused_ = false;
  resumeAt_ = -1;
}

void RouteFollower::start() {
  if (path && path->childCount() > 0)
    current = std::clamp(current, 0, static_cast<int>(path->childCount()) - 1);
}

void RouteFollower::update() {
  if (paused_ && resumeAt_ >= 0 && Time::time() >= resumeAt_) resume();
  if (paused_ || !path || path->childCount() == 0) return;
  float dt = static_cast<float>(Time::deltaTime());
  Transform& t = transform();
  glm::vec3 goal = path->child(current)->transform().position();
  glm::vec3 to = goal - t.position();
  if (glm::length(to) <= arriveRadius) {
    int n = static_cast<int>(path->childCount());
    if (current + 1 < n)
      ++current;
    else if (loop)
      current = 0;
    else
      paused_ = true;
    return;
  }
  glm::vec3 flat{to.x, 0, to.z};
  if (glm::length(flat) > 1e-4f)
    t.setRotation(glm::slerp(t.rotation(), Transform::lookRotation(flat), std::min(1.0f, turnRate * dt)));
  t.setPosition(t.position() + glm::normalize(to) * std::min(glm::length(to), speed * dt));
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
})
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
TC_REGISTER_COMPONENT(RouteFollower, {
  c.field("path", &RouteFollower::path)
      .field("speed", &RouteFollower::speed)
      .field("turnRate", &RouteFollower::turnRate)
      .field("arriveRadius", &RouteFollower::arriveRadius)
      .field("loop", &RouteFollower::loop)
      .field("current", &RouteFollower::current);
})

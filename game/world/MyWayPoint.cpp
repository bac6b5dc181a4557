/*
 * Steers an object through the children of path by index. Each update measures the distance to the
 * child that num selects and either takes one step of turning and travel or, once within
 * minDistance, picks the next index. The arrival update changes only the index, so travel resumes
 * on the following one.
 */
#include "game/world/MyWayPoint.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/world/LevelRun.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  glm::vec3 d = to - from;
  float len = glm::length(d);
  // Landing on the end point when the step would reach it prevents overshoot, and a zero length
  // never gets to the division. With a step of 3 towards 10, a start at 0 gives 3 and a start at 9
  // gives 10.
  if (len <= maxStep || len == 0.0f) return to;
  return from + d / len * maxStep;
}
}  // namespace

GameObject* MyWayPoint::target() const {
  return path ? path->child(static_cast<size_t>(num)) : nullptr;
}

void MyWayPoint::start() {
  if (!path) return;
  // Reverse mode travels to the last child from wherever the object stands, while forward mode
  // begins on its first target.
  if (reverse) {
    num = static_cast<int>(path->childCount()) - 1;
  } else if (GameObject* t = target()) {
    transform().setPosition(t->transform().position());
  }
}

void MyWayPoint::update() {
  GameObject* t = target();
  if (!t) return;
  float d = glm::distance(transform().position(), t->transform().position());
  if (!go) return;
  if (d > minDistance) {
    Move();
    return;
  }
  int count = static_cast<int>(path->childCount());
  if (rand)
    num = Random::range(0, static_cast<int>(waypoints.size()));
  else if (reverse)
    num = num == 0 ? count - 1 : num - 1;
  else if (num + 1 == count) {
    // The index is already back at 0, so setting go again heads for the first child.
    go = false;
    num = 0;
  } else {
    ++num;
  }
}

void MyWayPoint::Move() {
  lookAt();
  MoveTo();
}

void MyWayPoint::lookAt() {
  GameObject* t = target();
  if (!t) return;
  float step = speed * static_cast<float>(Time::deltaTime());
  glm::quat look = Transform::lookRotation(t->transform().position() - transform().position());
  // The step is a share of the remaining turn: speed 5 over 0.02 s covers 10% of it.
  transform().setRotation(glm::slerp(transform().rotation(), look, std::clamp(step, 0.0f, 1.0f)));
}

void MyWayPoint::MoveTo() {
  GameObject* t = target();
  if (!t) return;
  float step = speed * static_cast<float>(Time::deltaTime());
  transform().setPosition(moveTowards(transform().position(), t->transform().position(), step));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(MyWayPoint, {
  c.field("waypoints", &MyWayPoint::waypoints)
      .field("path", &MyWayPoint::path)
      .field("gpm", &MyWayPoint::gpm)
      .field("num", &MyWayPoint::num)
      .field("minDistance", &MyWayPoint::minDistance)
      .field("speed", &MyWayPoint::speed)
      .field("rand", &MyWayPoint::rand)
      .field("go", &MyWayPoint::go)
      .field("reverse", &MyWayPoint::reverse);
  c.op("Move", &MyWayPoint::Move).op("lookAt", &MyWayPoint::lookAt).op("MoveTo", &MyWayPoint::MoveTo);
})

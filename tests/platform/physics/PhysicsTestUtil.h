#pragma once

#include <glm/gtc/quaternion.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace tc::testing_physics {

inline constexpr float kDt = 0.02f;

inline Pose at(float x, float y, float z) {
  return Pose{glm::vec3(x, y, z), glm::quat(1, 0, 0, 0)};
}

/// Static box ground whose top face is y = 0.
inline ColliderId addGround(PhysicsWorld& w, uint64_t userData = 1000) {
  return w.addCollider({}, ShapeDesc::box({50, 1, 50}), at(0, -1, 0), false, userData);
}

/// Kinematic body with one collider, for moving things by hand.
inline BodyId kinematicBox(PhysicsWorld& w, Pose pose, glm::vec3 half, bool trigger, uint64_t userData,
                           ColliderId* collider = nullptr) {
  BodyDesc d;
  d.pose = pose;
  d.kinematic = true;
  const BodyId b = w.createBody(d);
  const ColliderId c = w.addCollider(b, ShapeDesc::box(half), Pose{}, trigger, userData);
  if (collider) *collider = c;
  return b;
}

/// Events as "+a:b" / "-a:b" (user data), in the order reported: readable failure output.
inline std::vector<std::string> describe(const std::vector<PairEvent>& events) {
  std::vector<std::string> out;
  for (const PairEvent& e : events)
    out.push_back((e.type == PairEventType::Enter ? "+" : "-") + std::to_string(e.userDataA) + ":" +
                  std::to_string(e.userDataB));
  return out;
}

/// Steps `steps` times and gathers every trigger event seen, in order.
template <typename BeforeStep>
std::vector<std::string> runTriggers(PhysicsWorld& w, int steps, BeforeStep before) {
  std::vector<std::string> all;
  for (int i = 0; i < steps; ++i) {
    before(i);
    w.step(kDt);
    for (auto& s : describe(w.triggerEvents())) all.push_back(std::to_string(i) + s);
  }
  return all;
}

}  // namespace tc::testing_physics

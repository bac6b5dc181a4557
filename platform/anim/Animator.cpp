/*
 * Poses a humanoid rig in two steps per frame. The per-frame step advances the play time and lets
 * listeners on the same object set hand goals; the late step looks up the rig once, writes the
 * named bone rotations, then bends each arm towards its goal. Arms come last because turning a
 * bone above them moves the shoulders. While the engine isn't presenting, only the play time moves
 * on.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

namespace {

// Searches depth first, testing a child before its subtree; the root itself never matches. Among
// duplicate names the first in that order wins.
GameObject* findDescendant(GameObject& root, std::string_view name) {
  for (const auto& c : root.children()) {
    if (c->name() == name) return c.get();
    if (GameObject* found = findDescendant(*c, name)) return found;
  }
  return nullptr;
}

/// The shortest rotation taking direction `from` to direction `to` (both non-zero).
glm::quat fromTo(const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
  float c = glm::dot(a, b);
  if (c < -0.99999f) {  // opposite: any axis across a will do
    glm::vec3 axis =
        std::abs(a.x) < 0.9f ? glm::cross(a, glm::vec3(1, 0, 0)) : glm::cross(a, glm::vec3(0, 1, 0));
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  // The cross product has length sin and c is cos, so (1 + cos, axis) normalises to the half-angle
  // quaternion: at 90 degrees (1, 1) becomes (0.707, 0.707). Near 180 degrees both parts vanish,
  // hence the branch above.
  glm::vec3 axis = glm::cross(a, b);
  return glm::normalize(glm::quat(1.0f + c, axis.x, axis.y, axis.z));
}

bool presenting() {
  const Engine* e = Engine::current();
  return !e || e->presenting();
}

}  // namespace

void Animator::setBool(const std::string& n, bool v) {
  bools_[n] = v;
}

bool Animator::getBool(const std::string& n) const {
  auto it = bools_.find(n);
  return it != bools_.end() && it->second;
}

void Animator::update() {
  playTime_ += Time::deltaTime() * speed;
  // Goals and the pose built from them are only ever seen.
  if (!presenting()) return;
  for (auto& c : gameObject().components())
    if (auto* l = dynamic_cast<AnimatorIKListener*>(c.get()); l && c->isActiveAndEnabled())
      l->onAnimatorIK(0);
}

GameObject* Animator::bone(const std::string& name) {
  auto it = boneObjects_.find(name);
  // A miss is stored as well, so each name costs one search of the tree.
  if (it == boneObjects_.end()) it = boneObjects_.emplace(name, findDescendant(gameObject(), name)).first;
  return it->second.get();
}

void Animator::findRig() {
  rigFound_ = true;
  const char* sides[2] = {"Left", "Right"};
  for (int i = 0; i < 2; ++i) {
    Arm& a = arms_[i];
    a.side = i == 0 ? -1.0f : 1.0f;
    std::string s = sides[i];
    a.upper = findDescendant(gameObject(), s + "UpperArm");
    a.lower = a.upper ? findDescendant(*a.upper, s + "LowerArm") : nullptr;
    a.hand = a.lower ? findDescendant(*a.lower, s + "Hand") : nullptr;
    if (!a.hand) {
      // An arm counts whole or not at all: one missing joint empties all three refs, and solveArm
      // then returns at once.
      a = Arm{};
      continue;
    }
    a.restUpper = a.upper->transform().localRotation;
    a.restLower = a.lower->transform().localRotation;
    a.restHand = a.hand->transform().localRotation;
  }
}

void Animator::lateUpdate() {
  if (!humanoid || !presenting()) return;
  // Has to come before the bone rotations are written, or the rest pose would record them.
  if (!rigFound_) findRig();
  for (const auto& [name, rotation] : bones_)
    if (GameObject* b = bone(name)) b->transform().localRotation = rotation;
  solveArm(arms_[0], left_);
  solveArm(arms_[1], right_);
}

void Animator::solveArm(Arm& arm, const GoalState& g) {
  GameObject *u = arm.upper.get(), *l = arm.lower.get(), *w = arm.hand.get();
  if (!u || !l || !w) return;
  Transform &upper = u->transform(), &lower = l->transform(), &hand = w->transform();
  // Starting from rest keeps solves from adding up over frames; it also overrides named rotations
  // given to these joints.
  upper.localRotation = arm.restUpper;
  lower.localRotation = arm.restLower;
  hand.localRotation = arm.restHand;
  if (!handGoalsActive_) return;
  float wPos = std::clamp(g.positionWeight, 0.0f, 1.0f), wRot = std::clamp(g.rotationWeight, 0.0f, 1.0f);
  if (wPos > 0) {
    const glm::vec3 s = upper.position(), e0 = lower.position(), h0 = hand.position();
    const float l1 = glm::length(e0 - s), l2 = glm::length(h0 - e0);
    glm::vec3 toGoal = glm::mix(h0, g.position, wPos) - s;
    float d = glm::length(toGoal);
    if (l1 > 1e-4f && l2 > 1e-4f && d > 1e-5f) {
      const glm::vec3 dir = toGoal / d;
      // Keeps the two bones and the reach a real triangle: lengths 0.3 and 0.25 allow 0.0501 to
      // 0.5499.
      d = std::clamp(d, std::abs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
      // The elbow bends out to the arm's side and down, in the rider's own frame.
      const Transform& body = transform();
      glm::vec3 hint = body.right() * arm.side - body.up() * 0.7f;
      glm::vec3 perp = hint - dir * glm::dot(hint, dir);
      // The hint lies along the reach and gives no side; backwards is at right angles to it, so it
      // can stand in.
      if (glm::dot(perp, perp) < 1e-8f) perp = -body.forward() - dir * glm::dot(-body.forward(), dir);
      perp = glm::normalize(perp);
      // Law of cosines: a is how far along the reach the elbow sits, h how far off it. Bones 3 and
      // 4 with d = 5 give a = 1.8, h = 2.4.
      const float a = (l1 * l1 - l2 * l2 + d * d) / (2 * d);
      const float h = std::sqrt(std::max(0.0f, l1 * l1 - a * a));
      const glm::vec3 elbow = s + dir * a + perp * h, wrist = s + dir * d;
      upper.setRotation(fromTo(e0 - s, elbow - s) * upper.rotation());
      // Read again because turning the upper arm has moved the elbow and wrist.
      const glm::vec3 e1 = lower.position();
      lower.setRotation(fromTo(hand.position() - e1, wrist - e1) * lower.rotation());
    }
  }
  if (wRot > 0) hand.setRotation(glm::slerp(hand.rotation(), glm::normalize(g.rotation), wRot));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Animator,
                      { c.field("speed", &Animator::speed).field("humanoid", &Animator::humanoid); })

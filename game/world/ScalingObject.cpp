/*
 * Makes an object grow and shrink in turn. update() moves the scale towards targetScale, and
 * reaching the target or the base size makes ChangeSize() choose the next one.
 */
#include "game/world/ScalingObject.h"

#include <algorithm>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (len <= maxStep || len == 0.0f) return to;
  return from + d / len * maxStep;
}
// Compares squared distance, so scales within about 0.00001 of each other count as equal.
bool same(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}
}  // namespace

void ScalingObject::start() {
  baseScale = transform().localScale;
  transform().localScale = baseScale * startSize;
  currScale = startSize;
  targetScale = baseScale * startSize;
}

void ScalingObject::update() {
  glm::vec3& scale = transform().localScale;
  scale = moveTowards(scale, targetScale, speed * static_cast<float>(Time::deltaTime()));
  // The order matters at the base size with the default limits, where both tests hold: the first
  // call clamps currScale back to 1, then the second raises it to 2, clamped to 1.2, so growth
  // wins. At 1.2 only the first applies and the target returns to 1.
  if (same(scale, targetScale)) ChangeSize(false);
  if (same(scale, baseScale)) ChangeSize(true);
}

void ScalingObject::ChangeSize(bool bigger) {
  currScale += bigger ? 1.0f : -1.0f;
  // Written out rather than std::clamp: a scene may set minSize above maxSize.
  currScale = std::min(std::max(currScale, minSize), maxSize);
  targetScale = baseScale * currScale;
}

}  // namespace tc

using namespace tc;
// targetScale, baseScale and currScale are overwritten by start(), so values set before it have no
// effect.
TC_REGISTER_COMPONENT(ScalingObject, {
  c.field("startSize", &ScalingObject::startSize)
      .field("minSize", &ScalingObject::minSize)
      .field("maxSize", &ScalingObject::maxSize)
      .field("speed", &ScalingObject::speed)
      .field("targetScale", &ScalingObject::targetScale)
      .field("baseScale", &ScalingObject::baseScale)
      .field("currScale", &ScalingObject::currScale);
  c.op("ChangeSize", &ScalingObject::ChangeSize);
})

/*
 * Fixes a centre and faces it in start(), then swings the object about the vertical axis through
 * it on each update. The centre is read once, so a target that moves later does not shift the
 * circle.
 */
#include "game/world/RotateAround.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
// With the default speedMod of 10 this makes 200 degrees per second, a full circle in 1.8 s.
constexpr float kDegreesPerSecondPerMod = 20.0f;
}  // namespace

void RotateAround::start() {
  if (target) point = target->transform().position();
  transform().lookAt(point);
}

void RotateAround::update() {
  transform().rotateAround(point, {0.0f, 1.0f, 0.0f},
                           kDegreesPerSecondPerMod * static_cast<float>(Time::deltaTime()) * speedMod);
}

}  // namespace tc

using namespace tc;
// A value set for point counts only when target is null; otherwise start() overwrites it.
TC_REGISTER_COMPONENT(RotateAround, {
  c.field("target", &RotateAround::target)
      .field("speedMod", &RotateAround::speedMod)
      .field("point", &RotateAround::point);
})

/*
 * Adds a small local x rotation each frame, scaled by frame time.
 */
#include "game/world/AutoMoveAndRotate.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

void AutoMoveAndRotate::update() {
  // At 5 revolutions per minute, a 0.02 s frame gives 0.6 degrees.
  float degrees = static_cast<float>(Time::deltaTime()) * rotationSpeed / 60.0f * 360.0f;
  transform().rotateLocal({degrees, 0.0f, 0.0f});
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(AutoMoveAndRotate, { c.field("rotationSpeed", &AutoMoveAndRotate::rotationSpeed); })

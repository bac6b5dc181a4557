#include "game/world/WheelRotator.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

void WheelRotator::update() {
  // Only ever seen: nothing to turn while nothing is drawn.
  if (const Engine* e = Engine::current(); e && !e->presenting()) return;
  transform().rotateLocal(
      {static_cast<float>(Time::deltaTime()) * rotationSpeed / 60.0f * 360.0f, 0.0f, 0.0f});
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(WheelRotator, { c.field("rotationSpeed", &WheelRotator::rotationSpeed); })

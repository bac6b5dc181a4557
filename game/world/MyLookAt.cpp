/*
 * Reads the target's position afresh on each update, so a moving target is followed; without a
 * target the orientation stays.
 */
#include "game/world/MyLookAt.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void MyLookAt::update() {
  if (target) transform().lookAt(target->transform().position());
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(MyLookAt, { c.field("target", &MyLookAt::target); })

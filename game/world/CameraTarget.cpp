/*
 * Re-aims the object at the target's world position in each late update; with no target set, the
 * orientation is left alone.
 */
#include "game/world/CameraTarget.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void CameraTarget::lateUpdate() {
  if (m_TargetOffset) transform().lookAt(m_TargetOffset->transform().position());
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CameraTarget, { c.field("m_TargetOffset", &CameraTarget::m_TargetOffset); })

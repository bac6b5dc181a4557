#include "game/world/ClampRotation.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void ClampRotation::update() {
  glm::quat q(w, x, y, z);
  // A zero quaternion has no orientation: hold the identity rather than spread NaNs.
  if (glm::dot(q, q) < 1e-12f) q = glm::quat(1, 0, 0, 0);
  q = glm::normalize(q);
  if (isLocal)
    transform().localRotation = q;
  else
    transform().setRotation(q);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(ClampRotation, {
  c.field("x", &ClampRotation::x)
      .field("y", &ClampRotation::y)
      .field("z", &ClampRotation::z)
      .field("w", &ClampRotation::w)
      .field("isLocal", &ClampRotation::isLocal);
})

#include "game/world/MoveShaderOffset.h"

#include <memory>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

void MoveShaderOffset::start() {
  rend = gameObject().getComponent<MeshRenderer>();
  // Materials are shared by name across the scene: scroll a copy of our own so other
  // surfaces that use the same material stay still.
  if (rend && rend->material()) rend->setMaterial(std::make_shared<Material>(*rend->material()));
}

void MoveShaderOffset::fixedUpdate() {
  if (!rend || !rend->material()) return;
  rend->material()->mainTextureOffset = {-static_cast<float>(Time::time()) * scrollSpeed, 0.0f};
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(MoveShaderOffset, {
  c.field("scrollSpeed", &MoveShaderOffset::scrollSpeed).field("rend", &MoveShaderOffset::rend);
})

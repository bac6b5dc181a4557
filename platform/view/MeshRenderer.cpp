/*
 * Sets a renderer's first material and registers the mesh, camera and environment components with
 * their fields under text names.
 */
#include "platform/view/MeshRenderer.h"

#include "platform/core/ClassRegistry.h"

namespace tc {

// Replaces slot 0 only and leaves later slots as they are; an empty list gains its first slot, so
// the index is always valid.
void MeshRenderer::setMaterial(MaterialPtr m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials[0] = std::move(m);
}

}  // namespace tc

using namespace tc;
// Each text name is separate from the member it points to, so renaming a member does not change
// the name it is registered under.
TC_REGISTER_COMPONENT(MeshRenderer, {
  c.field("mesh", &MeshRenderer::mesh)
      .field("materials", &MeshRenderer::materials)
      .field("castShadow", &MeshRenderer::castShadow);
})
TC_REGISTER_COMPONENT(CameraView, {
  c.field("fieldOfView", &CameraView::fieldOfView)
      .field("nearClip", &CameraView::nearClip)
      .field("farClip", &CameraView::farClip)
      .field("depth", &CameraView::depth)
      .field("viewport", &CameraView::viewport);
})
TC_REGISTER_COMPONENT(Environment, {
  c.field("sunDirection", &Environment::sunDirection)
      .field("sunColor", &Environment::sunColor)
      .field("ambient", &Environment::ambient)
      .field("skyTop", &Environment::skyTop)
      .field("skyBottom", &Environment::skyBottom)
      .field("fogColor", &Environment::fogColor)
      .field("fogStart", &Environment::fogStart)
      .field("fogEnd", &Environment::fogEnd)
      .field("skylineHeight", &Environment::skylineHeight);
})

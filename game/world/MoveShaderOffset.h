#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class MeshRenderer;

/// Scrolls the main texture of its renderer's material along u by `scrollSpeed` texture widths
/// per second of game time, on every fixed step.
class MoveShaderOffset : public Component {
 public:
  float scrollSpeed = 0.5f;
  Ref<MeshRenderer> rend;

  void start() override;
  void fixedUpdate() override;
};

}  // namespace tc

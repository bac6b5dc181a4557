#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Turns its object every frame so that its forward axis points at `target` (world up as up).
class MyLookAt : public Component {
 public:
  Ref<GameObject> target;
  void update() override;
};

}  // namespace tc

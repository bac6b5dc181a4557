#pragma once
#include "platform/core/Component.h"

namespace tc {

class GameObject;

/// Turns its object (typically a camera) towards `m_TargetOffset` after every per-frame step,
/// so it sees where the target ended up this frame.
class CameraTarget : public Component {
 public:
  GameObject* m_TargetOffset = nullptr;
  void lateUpdate() override;
};

}  // namespace tc

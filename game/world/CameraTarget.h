#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Turns its object (typically a camera) towards `m_TargetOffset` after every per-frame step,
/// so it sees where the target ended up this frame.
class CameraTarget : public Component {
 public:
  Ref<GameObject> m_TargetOffset;
  void lateUpdate() override;
};

}  // namespace tc

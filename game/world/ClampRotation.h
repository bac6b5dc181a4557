#pragma once
#include "platform/core/Component.h"

namespace tc {

/// Pins its object's orientation to the quaternion (x, y, z, w) every frame, as the local
/// orientation when `isLocal`, else as the world orientation whatever the parent does.
class ClampRotation : public Component {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  bool isLocal = false;
  void update() override;
};

}  // namespace tc

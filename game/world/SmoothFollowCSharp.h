#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// The story scenes' speaker camera. Each frame after every other per-frame step, while it has
/// a target, it swings its heading towards the target's heading (the shorter way round), eases
/// its height towards the target's height plus `height`, stands `distance` behind the target
/// along that heading and looks at it.
class SmoothFollowCSharp : public Component {
 public:
  Ref<GameObject> target;
  float distance = 10.0f;        ///< world units behind the target
  float height = 5.0f;           ///< world units above the target
  float heightDamping = 2.0f;    ///< per second
  float rotationDamping = 3.0f;  ///< per second

  void lateUpdate() override;

  /// Interpolates from angle `a` to `b` (degrees) by `t` (clamped to 0..1) the shorter way round.
  static float lerpAngle(float a, float b, float t);
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Orbits the camera around `target` at `distance`, turned by pointer drags (the secondary
/// button anywhere, the primary one where its press did not go down on the UI), with a spin that
/// dies away and the pitch held within [yMinLimit, yMaxLimit].
/// Angles in degrees; yaw is never wrapped.
class OrbitCam : public Component {
 public:
  Ref<GameObject> target;
  float distance = 5.0f;
  float xSpeed = 120.0f;
  float ySpeed = 120.0f;
  float yMinLimit = -20.0f;
  float yMaxLimit = 80.0f;
  float smoothTime = 2.0f;  ///< rate at which the spin dies away, per second
  float rotationYAxis = 0.0f;
  float rotationXAxis = 0.0f;
  float velocityX = 0.0f;  ///< yaw spin, degrees per frame
  float velocityY = 0.0f;  ///< pitch spin, degrees per frame

  void start() override;
  void lateUpdate() override;

  /// Wraps once (below -360 adds 360, then above 360 subtracts 360) and clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);
};

}  // namespace tc

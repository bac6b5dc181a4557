#pragma once
#include "platform/core/Component.h"

namespace tc {

/// Widens the view of the camera on its object with the speed of the bike its follow camera
/// (BikeFollowCamera) follows: the field of view the scene gave the camera at rest, and that
/// plus the follow camera's widening at speed. Added by the level run to the main camera.
class SpeedFieldOfView : public Component {
 public:
  void start() override;
  void lateUpdate() override;
  /// Field of view at rest, degrees (the camera's own, read when this starts).
  float restFieldOfView() const { return rest_; }

 private:
  float rest_ = 60.0f;
};

}  // namespace tc

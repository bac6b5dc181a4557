#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class BikeController;
class CarController;
class WheelRotator;

/// Turns a vehicle's wheel spinners with its speed: each frame sets every WheelRotator in
/// `wheels` to the revolutions per minute at which a wheel of `wheelRadius` metres rolls at the
/// speed of the vehicle on this object (the player's bike or a rival's car controller). Backing
/// up turns them backwards; a vehicle at rest leaves them standing.
class RollingWheels : public Component {
 public:
  std::vector<Ref<WheelRotator>> wheels;
  float wheelRadius = 0.34f;  ///< metres

  void start() override;
  void update() override;

 private:
  Ref<BikeController> bike_;
  Ref<CarController> car_;
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"

namespace tc {

class GameObject;

/// The car-controller package: races a rival along its racing line (`path`'s children, in
/// order, looping) while `canBeControlled` is on. Off: the controller does not drive.
class CarController : public Component {
 public:
  bool canBeControlled = false;
  GameObject* path = nullptr;
  float topSpeed = 26.0f;  ///< m/s
  float skill = 0.8f;      ///< 0..1, how close to the ideal line and speed it rides
  float acceleration = 7.0f;
  int nextPoint = 0;

  void setCanBeControlled(bool on) { canBeControlled = on; }
  float speed() const { return speed_; }
  void fixedUpdate() override;

 private:
  float speed_ = 0;
};

}  // namespace tc

#pragma once
#include <functional>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/packages/BikeCrash.h"
#include "platform/packages/BikeHandling.h"

namespace tc {

class Rigidbody;

/// The bike package: the player's motorbike. Arcade handling driven by the game's controls
/// (throttle, brake, steer) or by a bot, on the object's rigid body. Setting `crash` makes the
/// bike fall (BikeCrash): it loses control, slides to a stop and tips onto its side. Clearing
/// it stands the bike up again under the rider's control. A kinematic body holds the bike still.
class BikeController : public Component {
 public:
  float topSpeed = 32.0f;     ///< m/s
  float acceleration = 9.0f;  ///< m/s²
  float braking = 18.0f;      ///< m/s²
  float handling = 1.0f;      ///< steering response factor
  float maxLean = 38.0f;      ///< degrees at full steer
  bool crash = false;
  /// When set, the controls come from setControls() instead of the player's input.
  bool externalControl = false;

  void setCrash(bool on) { crash = on; }
  void setControls(float throttle, float steer) {
    throttle_ = throttle;
    steer_ = steer;
  }
  float speed() const { return speed_; }
  float lean() const { return lean_; }
  const BikeCrash& crashState() const { return crash_; }
  /// Stops the bike at once, upright (warps and respawns put it at rest).
  void resetMotion() {
    speed_ = 0, lean_ = 0;
    handling_.reset();
  }
  /// The handling tuning from the fields above.
  BikeSpec stats() const { return {topSpeed, acceleration, braking, handling, maxLean}; }
  const BikeHandling& handlingModel() const { return handling_; }

  void fixedUpdate() override;

  /// Sees, and may replace, the controls every riding step consumes (throttle -1..1 with brake
  /// negative, steer -1..1): recording and replaying runs. Unset, the controls go through as read.
  static inline std::function<void(BikeController&, float& throttle, float& steer)> controlHook;

 private:
  /// One fixed step of the rider's handling.
  void ride(float dt);
  float throttle_ = 0, steer_ = 0, speed_ = 0, lean_ = 0;
  BikeCrash crash_;
  BikeHandling handling_;
};

/// The rider's animation of the bike package; `handPlacement` keeps the hands on the handlebars
/// (the inverse-kinematics switch).
class BikeRiderAnimation : public Component {
 public:
  bool handPlacement = true;
};

/// The bike package's follow camera: stays behind and above `target`, looking at the rider.
class BikeFollowCamera : public Component {
 public:
  GameObject* target = nullptr;
  GameObject* riderReference = nullptr;
  float distance = 6.5f;
  float height = 2.6f;
  float damping = 6.0f;
  void lateUpdate() override;
};

}  // namespace tc

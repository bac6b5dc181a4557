#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/packages/BikeCrash.h"
#include "platform/packages/BikeHandling.h"

namespace tc {

class Rigidbody;
class Animator;
class AudioSource;
class CarController;

/// The bike package: the player's motorbike. Arcade handling driven by the game's controls
/// (throttle, brake, steer) or by a bot, on the object's rigid body. Setting `crash` makes the
/// bike fall (BikeCrash): it loses control, slides to a stop and tips onto its side. Clearing
/// it stands the bike up again under the rider's control. A kinematic body holds the bike still.
/// Right behind a rival the bike is towed: its top speed rises by up to 5 %.
/// Every wall contact knocks (a sound as loud as the hit, a short rumble on a pad); a hard one
/// throws the rider off: the bike falls as in a crash, and stands up again `thrownSeconds` later
/// where it lies, unless a reset to the road (BikeReset) puts it back first.
class BikeController : public Component {
 public:
  float topSpeed = 32.0f;     ///< m/s
  float acceleration = 9.0f;  ///< m/s²
  float braking = 18.0f;      ///< m/s²
  float handling = 1.0f;      ///< steering response factor
  float maxLean = 38.0f;      ///< degrees at full steer
  /// Share of the turn left at top speed: full lock at walking pace, gentle at speed.
  float steerAtTop = 0.55f;
  bool crash = false;
  float thrownSeconds = 3.0f;  ///< a thrown bike stands up by itself after this long
  /// When set, the controls come from setControls() instead of the player's input.
  bool externalControl = false;

  void setCrash(bool on) { crash = on; }
  void setControls(float throttle, float steer) {
    throttle_ = throttle;
    steer_ = steer;
  }
  float speed() const { return speed_; }
  /// The rider was thrown off by a hard hit and is not back on yet.
  bool thrown() const { return thrown_; }
  /// Seconds since the rider was thrown (0 when not thrown).
  float thrownFor() const { return thrown_ ? thrownFor_ : 0.0f; }
  /// How much a rival ahead tows the bike now, 0..1 (its top speed rises a little with it).
  float tow() const { return tow_; }
  /// Impact sounds played so far; the volume of the last one.
  int knocks() const { return knocks_; }
  float lastKnockVolume() const { return knockVolume_; }
  float lean() const { return lean_; }
  const BikeCrash& crashState() const { return crash_; }
  /// Stops the bike at once, upright (warps and respawns put it at rest). A bike whose crash
  /// switch is still on falls again from where it now is.
  void resetMotion() {
    speed_ = 0, lean_ = 0;
    thrown_ = false;
    thrownFor_ = 0;
    seenImpacts_ = 0;
    handling_.reset();
    crash_.reset();
  }
  /// Upright and under control again, rolling straight ahead at `speed` m/s (a reset to the road).
  void restartAt(float speed) {
    resetMotion();
    speed_ = speed;
  }
  /// The handling tuning from the fields above.
  BikeSpec stats() const { return {topSpeed, acceleration, braking, handling, maxLean, steerAtTop}; }
  /// Throttle asked for in the last step, -1..1 (below 0 brakes).
  float throttleInput() const { return lastThrottle_; }
  const BikeHandling& handlingModel() const { return handling_; }
  /// What the wheels are on now (BikeReset tells it from the road's edges).
  void setSurface(const Surface& s) { handling_.setSurface(s); }

  void awake() override;
  void fixedUpdate() override;

  /// Sees, and may replace, the controls every riding step consumes (throttle -1..1 with brake
  /// negative, steer -1..1): recording and replaying runs. Unset, the controls go through as read.
  static inline std::function<void(BikeController&, float& throttle, float& steer)> controlHook;

 private:
  /// One fixed step of the rider's handling.
  void ride(float dt);
  /// Knock, rumble and maybe throw for the wall contacts of the last step.
  void feelImpacts();
  /// The tow of the closest rival right ahead, 0..1.
  float slipstream() const;
  float throttle_ = 0, steer_ = 0, speed_ = 0, lean_ = 0, lastThrottle_ = 0;
  bool thrown_ = false;
  float thrownFor_ = 0;
  int seenImpacts_ = 0, knocks_ = 0;
  float knockVolume_ = 0, tow_ = 0;
  double lastKnockAt_ = -1e9;
  Ref<AudioSource> knock_;
  BikeCrash crash_;
  BikeHandling handling_;
};

/// The rider's animation of the bike package, on the rider object (a child of the bike, with the
/// rider's Animator). The rider leans into a corner `bodyLean` times further than the bike does
/// (the player's bike, or a rival's car controller, on the parent), about the rider object's own
/// origin; `handPlacement` keeps the hands on the handlebars (the inverse-kinematics switch:
/// off, the hands let go of the goals set on the Animator).
class BikeRiderAnimation : public Component {
 public:
  bool handPlacement = true;
  float bodyLean = 0.3f;  ///< extra lean of the rider, as a share of the bike's

  void start() override;
  void update() override;

 private:
  float bikeLean() const;
  Ref<Animator> anim_;
  Ref<BikeController> bike_;
  Ref<CarController> car_;
  glm::quat rest_{1, 0, 0, 0};
};

/// The bike package's follow camera: stays `distance` metres behind and `height` above `target`
/// at every frame, so the bike keeps one size on screen at any speed, looking at the rider. Only
/// its heading eases after the bike's (`damping`, per second), led by the bike's rate of turn
/// (`lookAhead` seconds of it), so the view swings into a corner with the bike rather than
/// after it. When the bike falls, the view shakes briefly; a knock on a wall jolts it.
class BikeFollowCamera : public Component {
 public:
  Ref<GameObject> target;
  Ref<GameObject> riderReference;
  float distance = 6.5f;
  float height = 2.6f;
  float damping = 6.0f;
  float lookAhead = 0.35f;
  float shakeAmount = 0.35f;  ///< metres at the start of a crash shake
  float shakeSeconds = 0.6f;  ///< how long it lasts
  /// Degrees the view widens by at the bike's top speed, growing with the square of the speed
  /// (for the camera on this object to apply: fieldOfViewGain()).
  float widenAtTop = 12.0f;

  /// Shakes the view by up to `amount` metres, dying away over `seconds`.
  void shake(float amount, float seconds);
  /// Heading the camera looks along now, radians about +y (0 is +z).
  float heading() const { return yaw_; }
  /// Degrees to add to the camera's field of view now, eased after the bike's speed.
  float fieldOfViewGain() const { return fovGain_; }

  void lateUpdate() override;

 private:
  bool placed_ = false;
  bool wasCrashed_ = false;
  int seenKnocks_ = 0;
  float fovGain_ = 0;
  float yaw_ = 0;
  glm::vec3 lastTarget_{0.0f};
  float shakeLeft_ = 0, shakeTotal_ = 0, shakeSize_ = 0, shakeTime_ = 0;
};

}  // namespace tc

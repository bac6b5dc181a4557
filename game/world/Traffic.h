#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class LevelRun;
class RouteFollower;

/// A traffic vehicle (tagged "Enemy") driven along its route by the route follower. It is kept
/// upright every frame, and stops on its route when the player's bike or another "Enemy" enters
/// its trigger: the follower pauses until resumed and the wheel spinners stop. 6 s after a
/// collider leaves the trigger the wheels spin again; then, once nothing it yields to is left in
/// the trigger, the vehicle pulls away `routeResumeDelay` seconds later.
class Traffic : public Component {
 public:
  Ref<LevelRun> gpm;
  /// The object whose contact last stopped this vehicle; empty until the first stop.
  Ref<GameObject> otherObj;
  /// Seconds between the wheels spinning again and the vehicle taking up its route.
  float routeResumeDelay = 1.0f;

  void update() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  /// Restarts the wheel spinners after a stop (scheduled 6 s after a collider left).
  void resumeMove();
  /// Takes up the route again if nothing it yields to is in the trigger.
  void resumeRoute();
  void fail();

  /// Colliders tagged "Player" or "Enemy" inside the trigger now.
  int blockers() const { return blockers_; }

 private:
  RouteFollower* follower() const;
  void setWheels(bool on);
  int blockers_ = 0;
};

}  // namespace tc

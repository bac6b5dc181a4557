#pragma once
#include <vector>

#include "game/world/levelgen/MovesAlongRoute.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class LevelRun;

/// Moves its object along a route at constant speed, turning it smoothly towards the waypoint
/// ahead. The route is `path`'s children in order. Forward mode runs it once and stops at the
/// end (`go` false, `num` back to 0); `reverse` runs it from the last child to the first
/// without end; `rand` jumps to a random waypoint (0 <= i < waypoints.size()) after each arrival.
class MyWayPoint : public Component, public MovesAlongRoute {
 public:
  /// Only its length is used: the number of waypoints random mode draws from.
  std::vector<Ref<GameObject>> waypoints;
  Ref<GameObject> path;
  Ref<LevelRun> gpm;
  /// Index of the child of `path` being headed for.
  int num = 0;
  /// Arrival radius, world units.
  float minDistance = 0.0f;
  /// World units per second; also the turning rate (orientation blend per second).
  float speed = 0.0f;
  bool rand = false;
  bool go = true;
  bool reverse = false;

  void start() override;
  void update() override;

  /// One step of turning and one of travel towards the current waypoint.
  void Move();
  /// The turning half of Move.
  void lookAt();
  /// The travel half of Move.
  void MoveTo();

 private:
  GameObject* target() const;
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"

namespace tc {

class GameObject;

/// The waypoint-mover package's route follower for traffic: drives its object along `path`'s
/// children at constant speed, turning smoothly, looping. pause(0) stops until resume().
class RouteFollower : public Component {
 public:
  GameObject* path = nullptr;
  float speed = 8.0f;     ///< m/s
  float turnRate = 4.0f;  ///< orientation blend per second
  float arriveRadius = 1.5f;
  bool loop = true;
  int current = 0;

  void pause(float seconds);
  void resume();
  bool paused() const { return paused_; }
  void start() override;
  void update() override;

 private:
  bool paused_ = false;
  double resumeAt_ = -1;
};

}  // namespace tc

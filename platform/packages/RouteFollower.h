#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// The waypoint-mover package's route follower for traffic. Drives its object along a smooth
/// curve through `path`'s children (a Catmull-Rom spline that passes through every waypoint) at
/// a constant `speed`, facing along the curve. Looping routes close from the last waypoint back
/// to the first; open ones stop at the last. At start the object is put on waypoint `current`.
/// pause(0) holds it until resume(); pause(s > 0) for s seconds of game time.
class RouteFollower : public Component {
 public:
  Ref<GameObject> path;
  float speed = 8.0f;  ///< m/s along the route
  /// Heading blend per second towards the direction of travel; 0 faces along the route exactly.
  float turnRate = 8.0f;
  /// m/s² when pulling away after a pause; 0 takes up full speed at once.
  float acceleration = 0.0f;
  bool loop = true;
  /// At start: the waypoint the object is put on. While running: the waypoint the object left
  /// last; it is heading for the one after.
  int current = 0;

  void pause(float seconds);
  void resume();
  bool paused() const { return paused_; }
  /// An open route whose last waypoint was reached.
  bool finished() const { return finished_; }
  /// Speed of the last step, m/s.
  float currentSpeed() const { return speed_; }
  /// Position along the current segment, 0..1.
  float segmentProgress() const { return u_; }

  void start() override;
  void update() override;

 private:
  int count() const;
  glm::vec3 waypoint(int i) const;
  /// Point and derivative of the segment from waypoint `current` to the next, at u in 0..1.
  glm::vec3 point(float u) const;
  glm::vec3 tangent(float u) const;
  /// Moves `distance` metres along the route; false when an open route ended.
  bool advance(float distance);

  bool paused_ = false;
  bool finished_ = false;
  double resumeAt_ = -1;
  float speed_ = 0;
  float u_ = 0;
  bool placed_ = false;
};

}  // namespace tc

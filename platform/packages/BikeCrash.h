#pragma once
#include <glm/glm.hpp>

namespace tc {

class Transform;
class Rigidbody;
class BoxCollider;

/// What the bike does once its crash switch is on, kept apart from the handling: it brakes hard
/// to a stop while tipping over onto the side it leaned to, pivoting on the bottom edge of its
/// box collider so that it never digs into the ground, then lies still. Vertical velocity is
/// left to gravity (never upwards), so the bike is never thrown.
class BikeCrash {
 public:
  float tipAngle = 78.0f;      ///< degrees of roll when lying on its side
  float tipSeconds = 0.7f;     ///< time to fall over
  float deceleration = 22.0f;  ///< m/s² while sliding to a stop

  bool active() const { return active_; }
  /// Roll now, degrees (signed like the bike's lean).
  float roll() const { return roll_; }
  /// Stopped and fully over.
  bool resting() const { return active_ && speed_ <= 0.0f && elapsed_ >= tipSeconds; }

  /// Starts the fall from the bike's current speed (m/s), lean (degrees) and heading.
  void begin(float speed, float lean, const BoxCollider* box, const glm::vec3& scale);
  /// One fixed step of `dt` seconds on the bike's transform and body (body may be null).
  /// Returns the bike's speed after the step.
  float step(Transform& t, Rigidbody* body, float dt);
  void reset() { *this = BikeCrash{}; }

 private:
  bool active_ = false;
  float speed_ = 0, startRoll_ = 0, roll_ = 0, side_ = 1, elapsed_ = 0;
  /// The bike's origin seen from the pivot edge, in the bike's unrolled frame, metres.
  glm::vec3 pivotToOrigin_{0.0f};
  /// Where the bike came to a stop; it is held there (x and z) from then on.
  glm::vec3 holdAt_{0.0f};
  bool holding_ = false;
};

}  // namespace tc

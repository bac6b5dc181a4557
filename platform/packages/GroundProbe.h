#pragma once
#include <glm/glm.hpp>

namespace tc {

class Rigidbody;

/// Finds the road under a vehicle: a ray straight down against static scenery only (never
/// other vehicles or triggers). Used by the bike and the rivals to ride on the ground and follow
/// its slopes without resting their boxes on it.
struct GroundProbe {
  /// Metres above the vehicle's origin where the ray starts, so a vehicle that sank a little
  /// still finds the surface it sank into.
  static constexpr float kAbove = 1.0f;
  /// How far below the origin ground still counts as under the wheels, metres. Further down
  /// the vehicle is in the air and falls.
  static constexpr float kSnap = 0.6f;

  bool grounded = false;
  /// Height the vehicle's origin rests at, metres: where its ends touch the ground, or higher
  /// where the ground under its middle is (on a crest).
  float height = 0;
  /// Slope along the vehicle, degrees, nose up positive.
  float pitch = 0;

  /// Probes under `origin` and under the vehicle's ends, `halfLength` metres along `forward`,
  /// past the colliders of `self`; false (and not grounded) without a physics world or static
  /// ground there.
  bool probe(const glm::vec3& origin, const glm::vec3& forward, float halfLength,
             const Rigidbody* self = nullptr);

  /// Vertical speed, m/s, that puts a dynamic body's origin `lift` metres above the ground
  /// after one step of `dt` seconds under gravity `g` (negative); in the air, `vy` limited to
  /// `maxRise` upwards so nothing is ever launched.
  float verticalSpeed(float y, float vy, float lift, float dt, float g, float maxRise) const;
};

}  // namespace tc

#pragma once
#include <glm/glm.hpp>

#include "platform/packages/GroundProbe.h"

namespace tc {

class Transform;
class Rigidbody;

/// One bike's tuning, from the bike controller's fields.
struct BikeSpec {
  float topSpeed = 32.0f;     ///< m/s at full throttle on the flat
  float acceleration = 9.0f;  ///< m/s² from standstill at full throttle
  float braking = 18.0f;      ///< m/s² at full brake
  float handling = 1.0f;      ///< grip and steering response; 1 is an average bike
  float maxLean = 38.0f;      ///< degrees of lean at the tightest turn
  /// Share of the turn left at top speed, easing linearly from full lock at a standstill, so a
  /// tap at speed changes lane instead of crossing the road. The steering also winds on more
  /// slowly at speed (by the square of this share); letting go always centres it quickly.
  float steerAtTop = 1.0f;
};

/// What the wheels are on: the share of the bike's grip it gives, and the share of its top speed
/// it lets the bike keep (a faster bike is slowed to it).
struct Surface {
  float grip = 1.0f;
  float topShare = 1.0f;
};

/// Arcade motorbike handling on a rigid body, one fixed step at a time.
///
/// The bike rides on the ground found by a ray below it, held a hair above it (its box never
/// rests on the road, so leaning cannot dig a corner in and nothing bounces) and pitched along
/// slopes; with no ground below it falls under gravity but never rises faster than a small cap.
/// Speed builds with throttle and tapers towards top speed, brakes stop it, and holding the brake
/// at a standstill backs slowly away. Steering turns it at a rate limited by grip at speed and by
/// the turning circle when slow, and the bike leans into the turn by the angle the turn needs,
/// up to maxLean. Rotation comes only from here: contacts never tip it. A glancing contact with a
/// wall turns the bike along it and keeps most of its speed; a head-on one stops it with a small
/// rebound, and for a moment afterwards the rider can turn the bike on the spot to ride away.
/// Every wall contact costs speed by its angle and speed (contactKeep) and is reported as an
/// Impact; a hard one (throwsRider) is for the bike's controller to turn into a fall.
/// When another vehicle shoves it, the bike keeps a decaying part of the sideways shove, capped,
/// so collisions push rather than launch.
class BikeHandling {
 public:
  /// Sideways grip at handling 1, m/s².
  static constexpr float kGrip = 14.0f;
  /// Fastest turn at any speed, rad/s at handling 1.
  static constexpr float kMaxYawRate = 2.2f;
  /// Tightest turning circle radius when slow, metres.
  static constexpr float kMinRadius = 3.0f;
  static constexpr float kReverseSpeed = 4.0f;  ///< m/s
  static constexpr float kMaxShove = 6.0f;      ///< m/s of sideways speed kept from contacts
  static constexpr float kMaxRise = 3.0f;       ///< m/s upwards while in the air
  static constexpr float kClearance = 0.01f;    ///< metres between the box and the road
  /// Hits faster than this across the wall (speed times the sine of the angle), m/s, throw the
  /// rider off.
  static constexpr float kThrowSpeed = 12.0f;
  /// Hits more than this far off the bike's heading (degrees between the heading and the way
  /// the contact lets it go) stop the bike; shallower ones slide along.
  static constexpr float kHeadOnAngle = 55.0f;
  static constexpr float kRebound = 1.5f;      ///< m/s backwards after a head-on hit
  static constexpr float kPivotRate = 1.3f;    ///< rad/s turning on the spot after a head-on hit
  static constexpr float kPivotWindow = 0.6f;  ///< seconds after a head-on hit it may pivot

  /// One wall contact: what the bike was doing when it hit and what the hit cost.
  struct Impact {
    float angle = 0;      ///< degrees between the heading and the way the wall let the bike go
    float speed = 0;      ///< m/s before the hit
    float kept = 1;       ///< share of the speed kept (0 for a head-on stop)
    float across = 0;     ///< m/s into the wall: speed times the sine of the angle
    bool throws = false;  ///< hard enough to throw the rider off
  };
  /// Share of `speed` (m/s) a wall contact at `angleDeg` keeps: nearly all of a shallow scrape,
  /// about half at 30 degrees, nothing head-on; faster hits keep a little less of theirs.
  static float contactKeep(float angleDeg, float speed);
  /// Whether a contact at `angleDeg` and `speed` (m/s) throws the rider off.
  static bool throwsRider(float angleDeg, float speed);

  /// Share of the turn the steering gives at `speed` (m/s): 1 at a standstill, steerAtTop at top
  /// speed.
  static float steerEase(const BikeSpec& stats, float speed);
  /// The fastest the bike can turn at `speed` (m/s), rad/s.
  static float maxYawRate(const BikeSpec& stats, float speed);
  /// Sideways acceleration the bike holds in a turn, m/s².
  static float grip(const BikeSpec& stats) { return kGrip * stats.handling; }

  /// One step of `dt` seconds. `throttle` -1..1 (below 0 brakes), `steer` -1..1 (right
  /// positive). `speed` (m/s along the heading, negative when backing) and `lean` (degrees,
  /// positive tips the top towards -x, so a right turn leans negative) are the bike's motion,
  /// updated in place. The bike's box collider (on the transform's object) sets where the
  /// ground is probed and how far a leaning bike is lifted. Without a body the transform is moved
  /// directly.
  void step(const BikeSpec& stats, float throttle, float steer, float dt, Transform& t, Rigidbody* body,
            float& speed, float& lean);
  /// Forgets smoothed inputs and the heading held between steps (after a warp or a crash).
  void reset() { *this = BikeHandling{}; }
  /// The surface under the wheels from the next step on (the road until told otherwise).
  void setSurface(const Surface& s) { surface_ = s; }
  const Surface& surface() const { return surface_; }
  /// Slowing on a surface that holds the bike below its speed, m/s².
  static constexpr float kSurfaceSlow = 7.0f;

  const GroundProbe& ground() const { return ground_; }
  /// Yaw rate of the last step, rad/s (right positive).
  float yawRate() const { return yawRate_; }
  /// Seconds since the last head-on hit (large when there was none).
  float sinceHeadOn() const { return sinceHeadOn_; }
  /// Seconds since the last wall contact of either kind, glancing or head-on.
  float sinceContact() const { return sinceContact_; }
  /// Smoothed steering input, -1..1.
  float steering() const { return steer_; }
  /// Wall contacts since the last reset, and the last of them.
  int impacts() const { return impacts_; }
  const Impact& lastImpact() const { return lastImpact_; }

 private:
  float steer_ = 0;  ///< smoothed steering input
  float yawRate_ = 0;
  float pitch_ = 0;  ///< degrees, nose up positive
  float sinceHeadOn_ = 1e9f, sinceContact_ = 1e9f;
  Surface surface_;
  int impacts_ = 0;
  Impact lastImpact_;
  bool moved_ = false;  ///< a step has set the body's velocity since the last reset
  glm::vec3 shove_{0.0f};
  GroundProbe ground_;
};

}  // namespace tc

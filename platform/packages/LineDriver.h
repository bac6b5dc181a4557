#pragma once
#include <glm/glm.hpp>

#include "platform/packages/BikeHandling.h"

namespace tc {

class RacingLine;

/// Throttle and steering for one step, in the bike handling's terms.
struct DriveCommand {
  float throttle = 0;  ///< -1..1, below 0 brakes
  float steer = 0;     ///< -1..1, right positive
};

/// A rider that follows a racing line: it keeps track of how far along the line it is, aims at
/// a point ahead on the line shifted sideways by a lane offset, and picks a speed that slows in
/// time for the bends ahead. Allocation-free; the same inputs give the same commands.
class LineDriver {
 public:
  /// What the rider wants this step.
  struct Goal {
    float lane = 0;         ///< metres to the right of the line
    float cruise = 0;       ///< m/s wanted on the straight
    float grip = 10;        ///< m/s² sideways the rider trusts in bends
    float braking = 10;     ///< m/s² it brakes with before a bend
    float maxSpeed = 1e9f;  ///< m/s cap from traffic ahead
  };

  /// Forgets the progress: the next step finds the rider's place on the line anew.
  void reset() { placed_ = false; }
  /// Arc length along the line at the last step, metres.
  float progress() const { return s_; }
  /// The progress has been found since the last reset().
  bool placed() const { return placed_; }
  /// Whole laps and metres travelled since placed, for closed lines (metres).
  double travelled() const { return travelled_; }
  /// Target speed of the last step, m/s.
  float targetSpeed() const { return target_; }

  DriveCommand drive(const RacingLine& line, const BikeSpec& stats, const glm::vec3& position,
                     const glm::vec3& forward, float speed, const Goal& goal);

  /// Steering that turns a bike of `stats` at `speed` towards `aim` from `position`/`forward`
  /// along a circle through it (pure pursuit).
  static float steerTowards(const BikeSpec& stats, const glm::vec3& position, const glm::vec3& forward,
                            float speed, const glm::vec3& aim);
  /// Throttle (or brake) that brings `speed` to `target` on a bike of `stats`.
  static float throttleFor(const BikeSpec& stats, float speed, float target);

  /// Something on the way (another rider, a car, an obstacle), placed relative to a rider.
  struct Other {
    float ahead = 0;          ///< metres ahead of the rider, along its line
    float lateral = 0;        ///< metres right of the line where it is
    float speed = 0;          ///< m/s along the line
    float halfWidth = 0.35f;  ///< metres across the line
  };
  /// Places `p` on `line` relative to a rider at arc length `s`: how far ahead along the line
  /// (negative behind) and how far right of it. Only the stretch near `s` is searched.
  static void locate(const RacingLine& line, float s, const glm::vec3& p, float& ahead, float& lateral);
  /// Where on `line` a rider at `p` is, when its own progress along it is known to be about
  /// `near` (a step stale at most): only the few metres round it are searched. `sp` is its arc
  /// length, `lateral` metres right of the line. Depends on nothing of the rider asking, so one
  /// answer serves every rider looking at it (see aheadOf()).
  static void placeNear(const RacingLine& line, float near, const glm::vec3& p, float& sp, float& lateral);
  /// Metres from arc length `s` on to `sp` along `line` (negative behind), round the loop.
  static float aheadOf(const RacingLine& line, float s, float sp);
  /// The farthest ahead (metres along the line) at which keepClear() can act on a rider going
  /// `otherSpeed` along the line, for one going `speed` that brakes at `braking`; nothing nearer
  /// than 0.5 m ahead is acted on either.
  static float heedAhead(float speed, float otherSpeed, float braking);
  /// Keeps a rider going `speed` clear of `other`: when it is ahead in the `lane` (metres right
  /// of the line) and slower, moves `lane` to pass it on the side nearer to where the rider is
  /// now (`at`, metres right of the line) that stays within `edge` of the line; with no room,
  /// lowers `maxSpeed` so the rider can brake at `braking` m/s² to follow behind it. When it
  /// moves `lane`, `passAt` (if given) is lowered to the distance ahead where the new lane
  /// must be reached.
  static void keepClear(float speed, float at, float edge, float braking, const Other& other, float& lane,
                        float& maxSpeed, float* passAt = nullptr);

 private:
  bool placed_ = false;
  float s_ = 0;
  double travelled_ = 0;
  float target_ = 0;
};

}  // namespace tc

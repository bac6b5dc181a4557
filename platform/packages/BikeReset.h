#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/packages/RacingLine.h"

namespace tc {

class BikeController;

/// The bike package's reset to the road, on the player's bike: puts the bike back on the road
/// line at the last place it was on the road, in the lane it rode there, facing along the line
/// and rolling at walking pace, behind a short fade from black. It happens when the rider asks
/// (R, pad Y, or the `resetToRoad` operation), after `stuckSeconds` of throttle without getting
/// anywhere (jammed against a wall or a car), after `stuckSeconds` off the road, and
/// `thrownSeconds` after a hard hit threw the rider off. A crashed (crash switch on) or held
/// (kinematic) bike is never reset; nothing happens before the road is set. Past the road's edge
/// it tells the bike it is off the road (the off-road surface's grip and speed).
class BikeReset : public Component {
 public:
  float stuckSeconds = 3.0f;
  float thrownSeconds = 1.8f;
  /// Past the road's edge the wheels are on this (the level sets it by its ground: pavement,
  /// gravel, sand, snow).
  float offRoadGrip = 0.7f;
  float offRoadTopShare = 0.6f;
  /// Beyond the road's edge by this much counts as off the road, metres (past the barriers).
  float offRoadMargin = 3.0f;
  float walkSpeed = 1.5f;    ///< m/s after a reset
  float fadeSeconds = 0.5f;  ///< fade back from black
  /// Put this far back along the line from the last place on the road, metres.
  float backOff = 2.0f;
  /// Sees, and may replace, whether the rider asked for a reset in this update (a recording
  /// keeps the asks, a playback makes the recorded ones in place of the keys).
  static inline std::function<bool(bool asked)> askHook;

  /// The road: its centre line (heights ignored), whether it is a closed lap, half its width.
  void setRoad(const std::vector<glm::vec3>& centreLine, bool closed, float halfWidth);
  bool hasRoad() const { return !line_.empty(); }
  void resetToRoad();
  /// Resets so far in this run.
  int resets() const { return resets_; }
  /// Arc length along the line of the last place the bike was on the road, metres.
  float lastOnRoad() const { return lastGood_; }

  void update() override;

 private:
  BikeController* bike() const;

  RacingLine line_;
  float halfWidth_ = 7.0f;
  bool placed_ = false;
  float s_ = 0, lastGood_ = 0, lastLane_ = 0;
  float stuckFor_ = 0, offFor_ = 0;
  int resets_ = 0;
};

}  // namespace tc

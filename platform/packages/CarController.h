#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/packages/BikeHandling.h"
#include "platform/packages/LineDriver.h"
#include "platform/packages/RacingLine.h"

namespace tc {

class GameObject;
class BikeController;

/// The car-controller package: races a rival along its racing line (`path`'s children, in
/// order, looping) while `canBeControlled` is on. It rides its own lane of the line (the side
/// it started on), slows for bends by what its `skill` trusts the grip to hold, and steers round
/// slower riders ahead (other rivals and the player's bike) or falls in behind them when there
/// is no room. Higher skill rides faster, brakes later and wanders less off its lane. Off: the
/// controller does not drive; a rival still rolling brakes to a stop in a straight line. A
/// kinematic body holds the rival still. A rival that wants to go but has got nowhere for
/// `stuckSeconds` (jammed against a wall or off the road) is put back on its line where it was,
/// in its own lane and facing along the line. A rival with the player close behind moves across
/// to cover the player's line (defends), the more the higher its skill. Now and then (about once
/// every `mistakeEvery` seconds of racing, from the game's seeded random source) it misjudges the
/// road ahead: it brakes too early and too hard, and holds back for `kMistakeSeconds` (never
/// with the player close by, where it would only be in the player's way). Deterministic: the same
/// race with the same seed gives the same result.
class CarController : public Component {
 public:
  bool canBeControlled = false;
  Ref<GameObject> path;
  float topSpeed = 26.0f;     ///< m/s
  float skill = 0.8f;         ///< 0..1, how close to the ideal line and speed it rides
  float acceleration = 7.0f;  ///< m/s²
  float braking = 14.0f;      ///< m/s² at full brake
  /// Half the usable width of the track around the line, metres: lanes and passing stay inside.
  float trackHalfWidth = 5.5f;
  float stuckSeconds = 3.0f;
  /// Mean seconds of racing between two mistakes (0: none).
  float mistakeEvery = 90.0f;
  static constexpr float kMistakeSeconds = 1.5f;
  /// The point of `path` it is heading for (kept up to date while it drives).
  int nextPoint = 0;

  void setCanBeControlled(bool on) { canBeControlled = on; }
  float speed() const { return speed_; }
  float lean() const { return lean_; }
  /// Times it was put back on its line.
  int unstuckCount() const { return unstuck_; }
  const BikeHandling& handlingModel() const { return handling_; }
  /// Mistakes made so far, and whether one is being made now.
  int mistakes() const { return mistakes_; }
  bool makingMistake() const { return mistakeLeft_ > 0; }
  /// Metres to the right of the line it is aiming for now.
  float lane() const { return lane_; }
  const LineDriver& driver() const { return driver_; }
  const RacingLine& line() const { return line_; }
  BikeSpec stats() const;

  /// Every enabled car controller, in the order they were enabled.
  static const std::vector<CarController*>& all();

  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;

 private:
  /// Prepares the line and the home lane on the first controlled step.
  void prepare();
  /// Moves the lane wanted towards the player's when the player is close behind.
  void defend(float s, float edge, float& wantLane) const;
  /// The lane to aim for and the speed cap from the riders ahead.
  void avoid(float s, float& wantLane, float& maxSpeed) const;

  bool prepared_ = false;
  float speed_ = 0, lean_ = 0;
  float homeLane_ = 0, lane_ = 0, phase_ = 0;
  float controlledFor_ = 0;
  float stuckFor_ = 0;
  /// Puts the rival back on its line at its progress, rolling slowly.
  void unstick();
  RacingLine line_;
  LineDriver driver_;
  BikeHandling handling_;
  Ref<BikeController> player_;
  int unstuck_ = 0;
  int mistakes_ = 0;
  float mistakeLeft_ = 0, mistakeCap_ = 0;
  uint64_t luck_ = 0;  ///< this rival's own random sequence, seeded from the game's
  /// The neighbour index's generation this rider last asked it in (see avoid()).
  mutable uint64_t askedIn_ = 0;
  /// Where this rider was last placed on its line for the riders looking at it, and from what:
  /// the same position and progress give the same place, so it is worked out once a step.
  struct Placed {
    glm::vec3 from{0.0f};
    float near = 0, sp = 0, lateral = 0, halfWidth = 0;
    bool valid = false;
  };
  mutable Placed placed_;
  /// Arc length and metres right of its line where this rider is, as LineDriver::placeNear gives
  /// them, for riders on the same line; and half its width across the line, metres.
  void placeOn(float& sp, float& lateral, float& halfWidth) const;
};

}  // namespace tc

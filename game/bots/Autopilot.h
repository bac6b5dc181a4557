#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/packages/LineDriver.h"
#include "platform/packages/RacingLine.h"

namespace tc {

class GameObject;
class BikeController;
class GamePlayManager;

/// The bot that rides the player's bike of the level being played, through the game's controls
/// (the input override), as a player would.
///
/// Races: it waits for the rivals to be released, then rides the level's road line, taking the
/// bends as fast as its bike's grip allows and passing slower rivals on whichever side has
/// room. Rides: it heads for the active checkpoint (tag "cp"), then the end marker (tag "End"),
/// along the road where the road leads there; it steers round obstacles (tag "obstacle") and
/// traffic (tag "Enemy"), or brakes behind them when there is no room. A bike that is stuck
/// against something backs off and tries again. A crashed or held bike gets no throttle.
/// Story dialogue and the first-run help are tapped through, each after a short read, so any
/// level can be played from its start by the bot alone.
///
/// The road comes from the level's data (content/levels/levelNN.json: its centre line, width and
/// whether it is a closed lap), else from the level's "racingLine" path object.
class Autopilot : public Component {
 public:
  /// Rides as a careless player instead: throttle held, the steering left alone except for a
  /// moment after each wall contact, when it steers back along the road.
  bool wallRider = false;
  /// Seconds it steers after a wall contact in that mode.
  static constexpr float kWallSteerSeconds = 0.5f;

  /// The bot of the active scene, or null.
  static Autopilot* current();

  /// Controls chosen in the last step.
  const DriveCommand& command() const { return cmd_; }
  bool prepared() const { return prepared_; }
  bool racing() const { return race_; }
  /// The checkpoint or end marker the bot heads for in a ride, or null.
  GameObject* goal() const { return goal_.get(); }

  void awake() override;
  void onDestroy() override;
  void fixedUpdate() override;

 private:
  bool prepare();
  void collect(GameObject& o);
  bool loadRoad(int level);
  GameObject* nextGoal() const;
  /// Lane and speed cap that keep clear of rivals, traffic and obstacles: lanes along the road
  /// line at arc length `s`, or (`alongLine` false) across the straight way from the bike to
  /// `towards`.
  /// Slows the bike when it could not reach the passing lane in time otherwise.
  void keepClear(bool alongLine, float s, const glm::vec3& towards, float edge, float& lane, float& maxSpeed);
  void apply(float throttle, float steer);
  /// Closes the first-run help with its button.
  void closeHelp();
  /// Presses the story's dialogue box (or closes the help) once shown for a moment.
  void tapThroughStory();

  bool prepared_ = false;
  bool race_ = false;
  bool released_ = false;
  Ref<GamePlayManager> gpm_;
  Ref<GameObject> bike_;
  Ref<GameObject> root_;  ///< the level's root object
  Ref<BikeController> controller_;
  RacingLine line_;
  LineDriver driver_;
  float halfWidth_ = 5.5f;  ///< usable half width of the road, metres
  float lane_ = 0;
  bool placed_ = false;
  float s_ = 0;  ///< metres along the road line
  /// Active traffic, obstacles, checkpoints and end markers of the level, gathered afresh each
  /// step: checkpoints remove themselves once reached.
  std::vector<Ref<GameObject>> things_;
  std::vector<Ref<GameObject>> checkpoints_, ends_;
  uint64_t collectedAt_ = 0;  ///< structure version the lists were collected at
  Ref<GameObject> goal_;
  DriveCommand cmd_;
  float stuckFor_ = 0, backingFor_ = 0;
  double lineSince_ = -1;  ///< game time the dialogue box was first seen showing, or -1
};

}  // namespace tc

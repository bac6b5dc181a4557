#pragma once
#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace tc {

class DialogScript;
class GameObject;
class Text;

/// The running level as the world's components see it: the one way they end the run, ask how
/// it stands, show or hide the driving display and reach the few parts of it they drive. The
/// gameplay manager is the implementation; world tests use a fake. A component, so that scene
/// fields (`gpm`) and look-ups find it like any other.
class LevelRun : public Component {
 public:
  // Ending the run: once either has happened, both do nothing.
  /// Ends the run as failed; `reason` is shown on the fail panel ("Time up"). Empty leaves the
  /// run's own: the place reached in a race lost at the line, otherwise "Crashed".
  virtual void fail(const std::string& reason) = 0;
  /// Ends the run as complete.
  virtual void complete() = 0;

  // How the run stands.
  /// The race has been started at "GO!!!" (always true in a ride once it runs).
  virtual bool raceStarted() const = 0;
  /// Starts the race ("GO!!!").
  virtual void startGame() = 0;
  /// A checkpoint of a ride was reached.
  virtual void checkpointPassed() = 0;
  /// Runs the level's next story step (story levels and level 6 open with one).
  virtual void setGameCounter() = 0;

  // The player and the camera.
  /// The player's bike, or null before one is chosen.
  virtual GameObject* playerBike() const = 0;
  /// Makes `bike` (null: none) the player's bike.
  virtual void setPlayer(GameObject* bike) = 0;
  /// Points the follow camera at `bike` and its rider.
  virtual void aimCameraAt(GameObject& bike) = 0;
  /// The follow camera's object, or null.
  virtual GameObject* mainCamera() const = 0;

  // The display.
  /// Shows or hides the driving display (the HUD canvas).
  virtual void setHudShown(bool shown) = 0;
  /// Shows or hides the minimap views.
  virtual void toggleMiniMap(bool shown) = 0;
  /// The live race position, the display's only writer: a place 1..8 is written to it, other
  /// places leave it as it is, and none hides it (a run with no place to show).
  virtual void setLivePlace(std::optional<int> place) = 0;
  /// The big countdown text ("3", "2", "1", "GO!!!"), or null.
  virtual Text* countdownText() const = 0;
  /// The story's dialogue box, or null.
  virtual DialogScript* storyDialog() const = 0;
  /// The first-run help for the start of a race.
  virtual void showTutorial() = 0;
  /// Clears the screen of the fading image (back to the normal view).
  virtual void resumeToNormal() = 0;
  /// Plays the crash sound.
  virtual void playCrashSound() = 0;
  /// Fades the camera to black over `seconds` of game time, and back 2 s later.
  virtual void fadeIn(float seconds) = 0;
  /// Shows the fading image, cleared again 2 s later.
  virtual void startFadingToBlack() = 0;
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class LevelRun;
class AudioSource;

/// One checkpoint of a ride's chain. Only the next checkpoint is active; when the player's bike
/// rides into it, it activates `nextDestination` (the checkpoint after it), removes `hideDest`
/// if it is the last one, and removes itself. Reacts only while its own object is tagged "cp".
/// Also offers the scene a few end-of-level operations (complete, fail, fade, crash switch).
class DestinationPoint : public Component {
 public:
  Ref<LevelRun> gpm;
  Ref<GameObject> nextDestination;
  Ref<GameObject> hideDest;
  bool isLast = false;
  /// The checkpoint's number, taken from the object's name by setCPNum.
  int checkPointNum = 0;
  /// One-shot guard of Complete.
  bool completeTimeCheck = false;
  /// Played when the player reaches the checkpoint (held outside it: the checkpoint goes away).
  Ref<AudioSource> reachedSound;

  void start() override;
  void onTriggerEnter(Collider& other) override;

  /// checkPointNum := (the name without its first 9 characters, as a decimal) + 1.
  void setCPNum();
  /// Sets the crash switch of the bike controller on nextDestination.
  void crashPlayer();
  /// Completes the level once (shows the display, calls the manager's LevelComplete).
  void Complete();
  /// Starts the manager's camera fade over 1.5 s.
  void startFade();
  void Fail();
};

}  // namespace tc

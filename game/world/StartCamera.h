#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class LevelRun;

/// The camera of a race's start: while the countdown runs (the gameplay camera is off), it
/// moves slowly along the grid from ahead of the player's bike, past its side, to the place
/// behind the bike where the gameplay camera takes over at "GO!!!". It switches its own object
/// off once the gameplay camera is back. Sits on the countdown's object, or a child of it, with
/// a camera view.
class StartCamera : public Component {
 public:
  Ref<LevelRun> gpm;
  /// Seconds of game time from the first spot to the last (the countdown's length).
  float duration = 5.1f;
  /// Metres ahead of the bike, to its right and above the road at the start of the move.
  float startAhead = 26.0f;
  float startSide = 9.0f;
  float startHeight = 5.0f;
  /// Metres behind the bike and above the road at the end (the follow camera's spot).
  float endBehind = 7.0f;
  float endHeight = 3.0f;

  void onEnable() override;
  void lateUpdate() override;

 private:
  void place();
  double since_ = 0;
};

}  // namespace tc

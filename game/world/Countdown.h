#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class GameObject;
class LevelRun;

/// The start sequence of a race: "3", "2", "1" 1.7 s of game time apart, then "GO!!!" and the
/// race start. Runs each time its object becomes active.
class Countdown : public Component {
 public:
  Ref<LevelRun> gpm;
  /// Beep at "3", "2" and "1".
  Ref<AudioSource> tuntun;
  /// Sound at "GO!!!".
  Ref<AudioSource> startSound;
  Ref<GameObject> three;
  Ref<GameObject> two;
  Ref<GameObject> one;

  /// Seconds of game time between the steps.
  static constexpr double kStep = 1.7;

  void onEnable() override;
  void test1();
  void test2();
  void startGame();
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"

namespace tc {

class AudioSource;
class GameObject;
class GamePlayManager;

/// The start sequence of a race: "3", "2", "1" 1.7 s of game time apart, then "GO!!!" and the
/// race start. Runs each time its object becomes active.
class Countdown : public Component {
 public:
  GamePlayManager* gpm = nullptr;
  /// Beep at "3", "2" and "1".
  AudioSource* tuntun = nullptr;
  /// Sound at "GO!!!".
  AudioSource* startSound = nullptr;
  GameObject* three = nullptr;
  GameObject* two = nullptr;
  GameObject* one = nullptr;

  /// Seconds of game time between the steps.
  static constexpr double kStep = 1.7;

  void onEnable() override;
  void test1();
  void test2();
  void startGame();
};

}  // namespace tc

#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace tc {

class LevelRun;
class Text;

/// A level's time limit: counts down from the level's limit, shows minutes and seconds, and
/// fails the level once one second or less is left.
class Timer : public Component {
 public:
  /// Seconds of the limit that remain.
  float timeLeft = 300.0f;
  /// The time ran out: display and counting stop.
  bool stop = false;
  Ref<LevelRun> gpm;
  float minutes = 0.0f;
  /// Seconds part of timeLeft, at most 59.
  float seconds = 0.0f;
  Ref<Text> text;
  /// Races: the limit stands in full until the race starts at "GO!!!" (the manager's
  /// raceStarted()), then counts down.
  bool holdUntilGo = false;

  /// Limit in seconds for a level number; 300 for numbers outside 1..20.
  static float limitFor(int level);
  /// "M:SS" as shown: whole minutes, seconds rounded half away from zero, two digits.
  static void format(float minutes, float seconds, std::string& out);

  void start() override;
  void update() override;
  void startTimer(float from);
  Sequence updateCoroutine();

 private:
  void show();
  std::string shown_;
};

}  // namespace tc

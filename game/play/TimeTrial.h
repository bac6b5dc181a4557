#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace tc {

class GameObject;
class GamePlayManager;
class Text;

/// The time trial: one unlocked level alone against the clock. Races lose their rivals and are
/// ridden over their laps; rides keep their traffic. The clock runs from the release (a race's
/// "GO!!!", a ride's start) to the finish in fixed steps; every lap and checkpoint gives a split
/// shown against the best run's ("-1.3"). The personal best per level and bike is stored under
/// keys of its own ("ttBest_L_B", hundredths of a second) with the best run's path, drawn as a
/// translucent ghost bike. A time-trial run changes no campaign progress.
class TimeTrial : public Component {
 public:
  /// The player chose the time trial in the mode selection; the next level runs are trials.
  static inline bool enabled = false;
  /// The run is a replay being watched: nothing is stored or reported.
  static inline bool playback = false;
  /// Plays the run just ridden back (the "Watch replay" control); set by the executable.
  static inline std::function<void()> watchLastRun;
  /// Folder of the replays and ghosts (the data folder's "replays").
  static inline std::string replayDir;

  static TimeTrial* current();
  static std::string bestKey(int level, int bike);
  /// The ghost file of a level and bike in `replayDir`.
  static std::string ghostPath(int level, int bike);

  GamePlayManager* gpm = nullptr;

  /// Clock at the finish in fixed steps, 0 before it.
  uint32_t clockSteps() const { return finishSteps_; }
  const std::vector<uint32_t>& splits() const { return splits_; }
  /// The finish beat the stored best (or there was none).
  bool newBest() const { return newBest_; }
  GameObject* ghost() const { return ghost_; }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;

  /// The complete panel's "Watch replay" control.
  void watchReplay();
  /// The complete panel's "Retry" and "Menu" controls.
  void retry();
  void toMenu();

 private:
  bool released() const;
  int countCheckpoints() const;
  void split();
  void finish();
  void buildGhost();
  void moveGhost();
  void buildPanel();
  void showFlash(const std::string& text);
  static std::string formatTime(uint32_t steps);

  int level_ = 1, bike_ = 1;
  bool race_ = false;
  bool running_ = false, finished_ = false, newBest_ = false;
  uint32_t clock_ = 0, finishSteps_ = 0;
  int checkpoints_ = -1;
  bool lapArmed_ = true;
  std::vector<uint32_t> splits_, bestSplits_;
  int bestHundredths_ = 0;
  GameObject* bike_obj_ = nullptr;
  GameObject* ghost_ = nullptr;
  /// The best run's path: position and heading every kGhostEvery fixed steps of its clock.
  std::vector<float> ghostPath_, recording_;
  Text* clockText_ = nullptr;
  Text* splitText_ = nullptr;
  GameObject* panel_ = nullptr;
  float flashFor_ = 0;
};

}  // namespace tc

#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "game/play/TimeTrialGhost.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class GamePlayManager;
class Scene;
class Text;
class TimeTrialBoard;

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
  /// The next trial rides beside the leaderboard record's ghost too (once, then it is cleared).
  static inline bool raceRecord = false;

  static TimeTrial* current();
  static std::string bestKey(int level, int bike);
  /// The ghost file of a level and bike in `replayDir`.
  static std::string ghostPath(int level, int bike);
  /// A line of bold text of the trial's panels (its own and the leaderboard's beside it), laid out
  /// at `anchor` (share of the parent) with `size` in reference pixels.
  static Text& addPanelText(Scene& s, GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 size,
                            int fontSize, const std::string& text = {});

  Ref<GamePlayManager> gpm;

  /// Clock at the finish in fixed steps, 0 before it.
  uint32_t clockSteps() const { return finishSteps_; }
  const std::vector<uint32_t>& splits() const { return splits_; }
  /// The finish beat the stored best (or there was none).
  bool newBest() const { return newBest_; }
  GameObject* ghost() const { return ghost_.get(); }
  /// The leaderboard record's ghost, when the run races it.
  GameObject* recordGhost() const { return recordGhost_.get(); }
  /// The level was completed and the trial's complete panel is up.
  bool completed() const { return completed_; }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;

  /// The level was completed: the clock stops (if still running) and the trial's own complete
  /// panel shows time, best and splits. Called instead of the campaign's completion.
  void complete();
  /// The complete panel's controls: "Watch replay" plays the run just ridden back, "Retry"
  /// rides the level again, "Levels" goes back to the level selection (still in the trial).
  void watchReplay();
  void retry();
  void toLevels();

  /// A clock reading of `steps` fixed steps: "M:SS.hh".
  static std::string formatTime(uint32_t steps);
  /// A split against the best run's, signed: tenths ("-1.3") from a second up, hundredths
  /// ("-0.02") below it.
  static std::string formatDelta(int64_t steps);

  /// Fixed steps between two samples of the ghost's path.
  static constexpr uint32_t kGhostEvery = 5;

 private:
  bool released() const;
  void split();
  void finish();
  void moveGhost();
  void buildUi();
  void showFlash(const std::string& text);

  int level_ = 1, bike_ = 1;
  bool race_ = false, held_ = false;
  bool running_ = false, finished_ = false, newBest_ = false, completed_ = false;
  uint32_t clock_ = 0, finishSteps_ = 0;
  int checkpoints_ = 0;
  uint64_t countedAt_ = 0;
  bool wasPass_ = false, failLogged_ = false;
  std::vector<uint32_t> splits_;
  int bestHundredths_ = 0;
  Ref<GameObject> root_;
  Ref<GameObject> bike_obj_;
  Ref<GameObject> ghost_;
  Ref<GameObject> recordGhost_;
  GhostTrack path_, ghostTrack_, recordTrack_;
  Ref<TimeTrialBoard> board_;
  Ref<Text> clockText_;
  Ref<Text> splitText_;
  Ref<Text> timeText_;
  Ref<Text> bestText_;
  Ref<Text> splitsText_;
  Ref<GameObject> panel_;
  std::string shown_;
  float flashFor_ = 0;
};

}  // namespace tc

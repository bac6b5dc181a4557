#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AsyncLoad;
class AudioSource;
class GameObject;

/// The level selection: level n is playable when the stored "unlockedLevels" (1 when missing)
/// is at least n. A playable choice becomes activeLevel and starts "GamePlay" 4 s later (banner
/// at the press, interstitial at 1.5 s); a locked one opens the locked panel and nothing else.
class LevelSelection : public Component {
 public:
  Ref<AudioSource> btnSound;
  Ref<GameObject> loading;
  /// Lock overlay of level i + 1 is element i.
  std::vector<Ref<GameObject>> locks;
  /// Only ever switched off: at start-up and when a locked level is chosen.
  Ref<GameObject> selectionBtn;
  Ref<GameObject> lockedPanel;
  /// The screen's title: says when the choices are for the time trial.
  Ref<GameObject> title;
  /// Text objects of level i + 1: its name, and "RACE" or "RIDE" with its best time (the trial's
  /// best on the chosen bike in the time trial, the campaign's best otherwise; in the time trial
  /// with sharing on, also the leaderboard's record over all bikes, "REC M:SS.hh" on a line below).
  std::vector<Ref<GameObject>> levelNames;
  std::vector<Ref<GameObject>> levelInfos;
  /// The load started by LoadScreen; empty until then.
  std::shared_ptr<AsyncLoad> async;

  void start() override;
  void onApplicationQuit() override;
  /// Writes the list again once the leaderboard's records have arrived (time trial, sharing on).
  void update() override;

  /// Fills in each level's name, kind and best time, and the title.
  void describeLevels();
  /// The best time shown for a level, "" when it has none: campaign bests are stored in
  /// milliseconds, trial bests in hundredths of a second.
  static std::string bestTimeText(int level);
  /// Hides the locks of the playable levels; never shows one.
  void checkLevelsAreLocked();
  /// True when the level is playable; otherwise opens the locked panel and returns false.
  bool checkIfLocked(int leveltoCheck);
  void selectLevel(int num);
  void toGamePlay();
  void ad();
  void gameplay();
  /// Loads "GamePlay" asynchronously behind the loading screen, with the level already active.
  void LoadScreen();
  void toCharacterSelection();
  void toVehicleSelection();
  void toModeSelection();
  void toMainMenu();

 private:
  static int unlockedCount();
  /// The time trial's title; with sharing on it tells, in a word, records that cannot be read
  /// ("Offline") and the last run's fate ("Last run Rank 3").
  static std::string trialTitle();
  int recordsSeen_ = -1;
  Sequence loadedScreen();
};

}  // namespace tc

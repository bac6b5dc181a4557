#pragma once
#include <memory>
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
  /// The load started by LoadScreen; empty until then.
  std::shared_ptr<AsyncLoad> async;

  void start() override;
  void onApplicationQuit() override;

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
  Sequence loadedScreen();
};

}  // namespace tc

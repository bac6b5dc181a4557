#include "game/frontend/LevelSelection.h"

#include "game/frontend/MenuControls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/NullSafe.h"

namespace tc {

int LevelSelection::unlockedCount() {
  return Prefs::getInt(GameConstants::unlockedLevels, 1);
}

void LevelSelection::start() {
  setActive(selectionBtn, false);
  checkLevelsAreLocked();
  Time::setTimeScale(1);
}

void LevelSelection::onApplicationQuit() {
  Analytics::LogEvent("GameExitted", "LevelSelection", 1);
}

void LevelSelection::checkLevelsAreLocked() {
  for (size_t i = 0; i < locks.size(); ++i)
    if (static_cast<int>(i) < unlockedCount()) setActive(locks[i], false);
}

bool LevelSelection::checkIfLocked(int leveltoCheck) {
  if (unlockedCount() >= leveltoCheck) return true;
  setActive(lockedPanel, true);
  setActive(selectionBtn, false);
  return false;
}

void LevelSelection::selectLevel(int num) {
  MenuControls::click(btnSound.get());
  // A binding with a wrong number must not start an empty level or store a level beyond the last.
  if (num < 1 || num > static_cast<int>(GameConstants::riderCount.size())) {
    Log::error("selectLevel: no level " + std::to_string(num));
    return;
  }
  if (!checkIfLocked(num)) return;
  GameConstants::activeLevel = num;
  toGamePlay();
}

void LevelSelection::toGamePlay() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  invoke("ad", 1.5);
  invoke("gameplay", 4.0);
  VorlAdHandler::showMREC();
}

void LevelSelection::ad() {
  VorlAdHandler::showPlayButtonInterstitial();
}

void LevelSelection::gameplay() {
  Engine::current()->loadScene("GamePlay");
  VorlAdHandler::hideMREC();
}

void LevelSelection::LoadScreen() {
  startSequence(loadedScreen());
}

Sequence LevelSelection::loadedScreen() {
  setActive(loading, true);
  async = Engine::current()->loadSceneAsync("GamePlay");
  async->allowSceneActivation = true;
  while (!async->isDone()) co_await WaitFrames{1};
}

void LevelSelection::toCharacterSelection() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  Engine::current()->loadScene("CharacterSelection");
}

void LevelSelection::toVehicleSelection() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  Engine::current()->loadScene("VehicleSelection");
}

void LevelSelection::toModeSelection() {
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("ModeSelection");
}

void LevelSelection::toMainMenu() {
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("MainMenu");
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(LevelSelection, {
  c.field("btnSound", &LevelSelection::btnSound)
      .field("loading", &LevelSelection::loading)
      .field("locks", &LevelSelection::locks)
      .field("selectionBtn", &LevelSelection::selectionBtn)
      .field("lockedPanel", &LevelSelection::lockedPanel);
  c.op("checkLevelsAreLocked", &LevelSelection::checkLevelsAreLocked)
      .op("selectLevel", &LevelSelection::selectLevel)
      .op("toGamePlay", &LevelSelection::toGamePlay)
      .op("ad", &LevelSelection::ad)
      .op("gameplay", &LevelSelection::gameplay)
      .op("LoadScreen", &LevelSelection::LoadScreen)
      .op("toCharacterSelection", &LevelSelection::toCharacterSelection)
      .op("toVehicleSelection", &LevelSelection::toVehicleSelection)
      .op("toModeSelection", &LevelSelection::toModeSelection)
      .op("toMainMenu", &LevelSelection::toMainMenu);
})

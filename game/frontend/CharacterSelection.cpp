/*
 * Runs a screen that shows one bike at a time and lets the player step through them. Each step
 * moves currentCharacter, which the rest of the screen reads: it picks the object shown, the table
 * row behind the bars and the stored key that decides between the select and unlock controls.
 * Confirming copies the number into GameConstants::activeCharacter and starts a timed move to the
 * next scene, during which the active loading object keeps the back key from acting. The panels
 * hide the lock image while open and have it worked out afresh on closing.
 */
#include "game/frontend/CharacterSelection.h"

#include "game/frontend/MenuControls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

// Built on the first call and shared afterwards. A row holds the address of a GameConstants key,
// not a copy, so the key's text is read only when isAvailable looks it up. A null key and an empty
// message go together: bikes 1, 7, 8 and 9 have neither.
const std::array<BikeSpec, CharacterSelection::kBikes>& CharacterSelection::bikeTable() {
  static const std::array<BikeSpec, kBikes> table{{
      {{25, 30, 20, 20}, nullptr, ""},
      {{30, 36, 27, 29}, &GameConstants::car1, "Complete Level 4 To Unlock this Bike!"},
      {{36, 36, 35, 37}, &GameConstants::car2, "Complete Level 8 To Unlock this Bike!"},
      {{42, 45, 44, 40}, &GameConstants::car3, "Complete Level 12 To Unlock this Bike!"},
      {{42, 55, 40, 45}, &GameConstants::car4, "Complete Level 16 To Unlock this Bike!"},
      {{50, 55, 50, 52}, &GameConstants::car5, "Complete Level 20 To Unlock this Bike!"},
      {{60, 62, 58, 61}, nullptr, ""},
      {{70, 72, 71, 75}, nullptr, ""},
      {{85, 88, 90, 89}, nullptr, ""},
  }};
  return table;
}

// Numbers outside the table count as available, and returning early for them keeps the index below
// in range. Bike 2 reads entry 1 and its key car1: with nothing stored the default 0 is not 1, so
// the bike is locked.
bool CharacterSelection::isAvailable(int bike) {
  if (bike < 1 || bike > kBikes) return true;
  const BikeSpec& stats = bikeTable()[static_cast<size_t>(bike - 1)];
  return !stats.key || Prefs::getInt(*stats.key, 0) == 1;
}

void CharacterSelection::start() {
  nextCar();  // opens on bike 1, with the click sound
  showLocalAd();
  Analytics::LogScreen("CharacterSelection");
}

void CharacterSelection::onApplicationQuit() {
  Analytics::LogEvent("GameExitted", "CharacterSelection", 1);
}

void CharacterSelection::nextCar() {
  step(+1);
}
void CharacterSelection::prevCar() {
  step(-1);
}

// Wraps at both ends: with 9 objects, +1 from 9 gives 10 and then 1, and -1 from 1 gives 0 and
// then 9. The wrap follows the number of objects in the list, not kBikes.
void CharacterSelection::step(int delta) {
  MenuControls::click(btnSound.get());
  const int count = static_cast<int>(characters.size());
  currentCharacter += delta;
  if (currentCharacter > count) currentCharacter = 1;
  if (currentCharacter <= 0) currentCharacter = count;
  // Hiding the whole list first means the previous bike need not be remembered.
  for (GameObject* c : pointers(characters)) setActive(c, false);
  // With an empty list, +1 from 0 leaves currentCharacter at 1, so the upper bound is what
  // prevents a read of element 0.
  if (currentCharacter >= 1 && currentCharacter <= count)
    setActive(characters[static_cast<size_t>(currentCharacter - 1)], true);
  // Bikes beyond the table keep the bars, lock image and controls as they were.
  if (currentCharacter < 1 || currentCharacter > kBikes) return;
  const BikeSpec& stats = bikeTable()[static_cast<size_t>(currentCharacter - 1)];
  // Stops at the shorter of the two lists, and a slider missing from the scene leaves its bar out
  // without shifting the others.
  for (size_t i = 0; i < specificationSliders.size() && i < stats.bars.size(); ++i)
    if (specificationSliders[i]) specificationSliders[i]->setValue(stats.bars[i]);
  showLockState();
}

// Select and unlock are always switched to opposite states, which toLevelSelection relies on for
// keeping locked bikes out.
void CharacterSelection::showLockState() {
  bool available = isAvailable(currentCharacter);
  setActive(lockImg, !available);
  setActive(selectBtn, available);
  setActive(unlockBtn, !available);
}

void CharacterSelection::unlockCharacter() {
  // Bikes 2 to 6 are the table rows with a key and a message. Nothing is stored here: the call
  // only explains how the bike is earned.
  if (currentCharacter < 2 || currentCharacter > 6) return;
  if (dialogTxt) dialogTxt->setText(bikeTable()[static_cast<size_t>(currentCharacter - 1)].unlockMessage);
  toggleConfirmationPanel(true);
}

void CharacterSelection::togglePanel(GameObject* panel, bool val) {
  setActive(panel, val);
  // Over a panel the lock goes; closed, the lock is the bike's own again (none on an open one).
  if (val)
    setActive(lockImg, false);
  else
    showLockState();
}

void CharacterSelection::toggleConfirmationPanel(bool val) {
  togglePanel(confirmationPanel.get(), val);
}
void CharacterSelection::toggleCompletionPanel(bool val) {
  togglePanel(completionPanel.get(), val);
}
void CharacterSelection::toggleCompletionPanel2(bool val) {
  togglePanel(completionPanel2.get(), val);
}

void CharacterSelection::toLevelSelection() {
  // The lock is not tested here: a locked bike has no select control on screen.
  GameConstants::activeCharacter = currentCharacter;
  MenuControls::click(btnSound.get());
  // From here until the scene changes, update ignores the back key, so the player cannot leave for
  // the main menu while the delayed call is pending.
  setActive(loading, true);
  // The target is named by a string that is also registered as an op below; rename them together.
  invoke("levels", 3.0);
  VorlAdHandler::showMREC();
}

// Ends the wait begun by toLevelSelection and takes down the banner it put up.
void CharacterSelection::levels() {
  Engine::current()->loadScene("LevelSelection");
  VorlAdHandler::hideMREC();
}

void CharacterSelection::update() {
  if (Application::backKeyReleased() && !(loading && loading->activeSelf())) toMainMenu();
}

void CharacterSelection::toMainMenu() {
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("MainMenu");
}

// The flag is used up by the first call, so further calls show nothing until it is set again.
void CharacterSelection::showLocalAd() {
  if (!GameConstants::LocalAdSS) return;
  GameConstants::LocalAdSS = false;
  setActive(bigLocalAd, true);
  setActive(smallLocalAd, true);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(CharacterSelection, {
  c.field("btnSound", &CharacterSelection::btnSound)
      .field("loading", &CharacterSelection::loading)
      .field("characters", &CharacterSelection::characters)
      .field("lockImg", &CharacterSelection::lockImg)
      .field("dialogTxt", &CharacterSelection::dialogTxt)
      .field("selectBtn", &CharacterSelection::selectBtn)
      .field("unlockBtn", &CharacterSelection::unlockBtn)
      .field("confirmationPanel", &CharacterSelection::confirmationPanel)
      .field("completionPanel", &CharacterSelection::completionPanel)
      .field("completionPanel2", &CharacterSelection::completionPanel2)
      .field("currentCharacter", &CharacterSelection::currentCharacter)
      .field("specificationSliders", &CharacterSelection::specificationSliders)
      .field("bigLocalAd", &CharacterSelection::bigLocalAd)
      .field("smallLocalAd", &CharacterSelection::smallLocalAd);
  c.op("nextCar", &CharacterSelection::nextCar)
      .op("prevCar", &CharacterSelection::prevCar)
      .op("unlockCharacter", &CharacterSelection::unlockCharacter)
      .op("toggleConfirmationPanel", &CharacterSelection::toggleConfirmationPanel)
      .op("toggleCompletionPanel", &CharacterSelection::toggleCompletionPanel)
      .op("toggleCompletionPanel2", &CharacterSelection::toggleCompletionPanel2)
      .op("toLevelSelection", &CharacterSelection::toLevelSelection)
      .op("levels", &CharacterSelection::levels)
      .op("toMainMenu", &CharacterSelection::toMainMenu)
      .op("showLocalAd", &CharacterSelection::showLocalAd);
})

/*
 * Handles the main menu's buttons, its exit prompt and its one-time promotion panels. start puts
 * the time scale, the stored progress and the screen orientation in order before any button is
 * used. Most moves load their scene at once, while the one to the vehicle selection runs on two
 * timers with a banner and an ad. An active loading panel marks a move in progress, and update
 * then leaves the back key alone.
 */
#include "game/frontend/MainMenu.h"

#include "game/frontend/MenuControls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/NullSafe.h"

namespace tc {

void MainMenu::start() {
  // A pause left behind by the gameplay scene must not freeze the menu's timed moves.
  Time::setTimeScale(1);
  // First launch: only level 1 is playable. Left to the store's own flushing.
  if (!Prefs::hasKey(GameConstants::unlockedLevels)) Prefs::setInt(GameConstants::unlockedLevels, 1);
  showLocalAd();
  Application::setScreenOrientation(ScreenOrientation::LandscapeLeft);
}

void MainMenu::update() {
  // Behind the loading panel a scene change is on its way: no exit prompt to change under.
  if (loading && loading->activeSelf()) return;
  // The back key only opens the prompt and never closes it; closing goes through toggleExitScreen
  // or NoResumePlay.
  if (GameConstants::policyPanelOn && Application::backKeyReleased()) setActive(exitPanel, true);
}

void MainMenu::onApplicationQuit() {
  Analytics::LogEvent("GameExitted", "MainMenu", 1);
}

void MainMenu::toCharacterSelection() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  Engine::current()->loadScene("CharacterSelection");
}

void MainMenu::toLevelSelection() {
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("LevelSelection");
}

// The strings name ad and vehicle as registered below, so a rename has to reach both places. The
// loading panel stays up through the 3 s wait and blocks the exit prompt.
void MainMenu::toVehicleSelection() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  invoke("ad", 1.5);
  invoke("vehicle", 3.0);
  VorlAdHandler::showMREC();
}

void MainMenu::ad() {
  VorlAdHandler::showPlayButtonInterstitial();
}

// Runs last in the sequence and removes the banner shown at the press.
void MainMenu::vehicle() {
  Engine::current()->loadScene("VehicleSelection");
  VorlAdHandler::hideMREC();
}

// entryCheck is reset and saved explicitly before the scene is left, unlike the first-launch value
// in start, which waits for the store's own flushing.
void MainMenu::toIntro() {
  MenuControls::click(btnSound.get());
  setActive(loading, true);
  Prefs::setInt(GameConstants::entryCheck, 0);
  Prefs::save();
  Engine::current()->loadScene("CutScene");
}

void MainMenu::RateUs() {
  MenuControls::click(btnSound.get());
  Application::openURL(GameConstants::rateUsLink);
}

void MainMenu::MoreApps() {
  MenuControls::click(btnSound.get());
  Application::openURL(GameConstants::moreAppsLink);
}

void MainMenu::toggleExitScreen(bool val) {
  setActive(exitPanel, val);
}

void MainMenu::YesExit() {
  Application::quit();
}

void MainMenu::NoResumePlay() {
  setActive(exitPanel, false);
}

// Clearing the flag first makes this a one-shot: later visits to the menu show no panels until the
// flag is set again.
void MainMenu::showLocalAd() {
  if (!GameConstants::LocalAdMM) return;
  GameConstants::LocalAdMM = false;
  setActive(bigLocalAd, true);
  setActive(smallLocalAd, true);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(MainMenu, {
  c.field("btnSound", &MainMenu::btnSound)
      .field("exitPanel", &MainMenu::exitPanel)
      .field("loading", &MainMenu::loading)
      .field("bigLocalAd", &MainMenu::bigLocalAd)
      .field("smallLocalAd", &MainMenu::smallLocalAd);
  c.op("toCharacterSelection", &MainMenu::toCharacterSelection)
      .op("toLevelSelection", &MainMenu::toLevelSelection)
      .op("toVehicleSelection", &MainMenu::toVehicleSelection)
      .op("ad", &MainMenu::ad)
      .op("vehicle", &MainMenu::vehicle)
      .op("toIntro", &MainMenu::toIntro)
      .op("RateUs", &MainMenu::RateUs)
      .op("MoreApps", &MainMenu::MoreApps)
      .op("toggleExitScreen", &MainMenu::toggleExitScreen)
      .op("YesExit", &MainMenu::YesExit)
      .op("NoResumePlay", &MainMenu::NoResumePlay)
      .op("showLocalAd", &MainMenu::showLocalAd);
})

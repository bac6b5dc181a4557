/*
 * Runs one level from scene start to verdict and on to the next scene. startGame releases the
 * rivals and starts the run clock, update refreshes the display, and posOrder collects finishers
 * in the order that decides their places. The first update that sees isLevelComplete schedules
 * GameOver or LevelComplete, and adCheck lets only the first verdict take effect. Completion
 * advances the static activeLevel, which outlives the scene, so a replay has to step it back.
 * Delayed calls count game time, so a method that leaves a stopped panel sets the time scale to 1
 * first.
 */
#include "game/play/GamePlayManager.h"

#include <algorithm>
#include <string>

#include "game/play/Enemy.h"
#include "game/play/LevelScripts.h"
#include "game/play/Player.h"
#include "game/play/TimeTrial.h"
#include "game/services/AdCalls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/DialogScript.h"
#include "game/world/DoneSceneFadeInOut.h"
#include "game/world/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CameraFade.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
// Levels count from 1 and riderCount from 0, so a level accepted here gives a valid index n - 1
// from 0 to 19.
bool levelInRange(int n) {
  return n >= 1 && n <= 20;
}
void loadScene(const std::string& name) {
  if (Engine* e = Engine::current()) e->loadScene(name);
}
// Static GameConstants values survive the reload, so the new run plays whatever activeLevel holds
// at this moment.
void reloadActiveScene() {
  if (Engine* e = Engine::current())
    if (Scene* s = e->activeScene()) e->loadScene(s->name());
}
}  // namespace

void GamePlayManager::awake() {
  if (Engine* e = Engine::current())
    if (GameObject* music = e->findWithTag("Music"))
      if (auto* src = music->getComponent<AudioSource>()) src->setVolume(0.3f);
}

void GamePlayManager::start() {
  // Still true after a completed run; left that way, the first update of the new scene would
  // schedule a verdict at once.
  GameConstants::isLevelComplete = false;
  GameConstants::LocalAdSS = true;
  GameConstants::LocalAdMM = true;
  if (GameConstants::activeLevel == 20) setActive(nextBtn, false);
  // The help waits for the start of the riding (showTutorial), after any story.
  setActive(tutorialPanel, false);
  Application::setScreenOrientation(ScreenOrientation::LandscapeLeft);
  // pauseGame and GameOver set the scale to 0, and a run must not begin with the clock stopped.
  Time::setTimeScale(1);
  VorlAdHandler::hideMREC();
  // A time trial is no campaign level run: it reports events of its own.
  if (!TimeTrial::enabled) Analytics::LogLevelStart(GameConstants::activeLevel);
}

void GamePlayManager::update() {
  if (!hudPrepared_) prepareHud();
  // Esc during a story the player has seen before skips it.
  if (Application::backKeyReleased() && storySkippable()) skipStory();
  if (skipStoryButton) {
    const bool box = dialogScript && dialogScript->dialogBox && dialogScript->dialogBox->activeSelf();
    // The button follows the dialog box, and a missing script or box counts as closed. It is
    // switched only when its state differs from the wanted one.
    const bool want = box && storySkippable();
    if (skipStoryButton->activeSelf() != want) skipStoryButton->setActive(want);
  }
  const int n = GameConstants::activeLevel;
  // oneTimeCheck lets this block run once per scene; without it every later frame would schedule
  // another verdict.
  if (GameConstants::isLevelComplete && !oneTimeCheck) {
    // Fixes the finish time before the 3 s wait. A finish at 75 s brings LevelComplete at 78 s,
    // which finds runEnd_ already set and keeps 75.
    if (runEnd_ < 0) runEnd_ = Time::time();
    showWinCam();
    checkPlayerPos();
    oneTimeCheck = true;
  }
  if (levelInRange(n) && lapText) {
    // Races count laps completed (the first crossing of the line is the start); rides count
    // checkpoints reached. Rebuilt into one buffer, set only when it changes.
    lapShown_.clear();
    if (race_ || checkpoints_ == 0) {
      // Despite its name, riderCount serves as the number of laps to ride here; Enemy compares its
      // own lap count with the same entry.
      const int target = GameConstants::riderCount[static_cast<size_t>(n - 1)];
      const bool finished = player && std::find(posOrder.begin(), posOrder.end(), player) != posOrder.end();
      // With a target of 3, playerLap 0 and 1 both show "0 / 3" and playerLap 3 shows "2 / 3"; the
      // player's entry in posOrder turns it into "3 / 3".
      lapShown_ += std::to_string(finished ? target : std::max(0, playerLap - 1));
      lapShown_ += " / ";
      lapShown_ += std::to_string(target);
    } else {
      lapShown_ += std::to_string(checkpointsPassed_);
      lapShown_ += " / ";
      lapShown_ += std::to_string(checkpoints_);
    }
    if (lapText->getText() != lapShown_) lapText->setText(lapShown_);
  }
  updateStandings();
  // Reads the rider count from standings_, so it comes after updateStandings.
  endRaceWhenAllRivalsFinished();
  updateHud();
  syncMinimap();
}

void GamePlayManager::endRaceWhenAllRivalsFinished() {
  // adCheck means a verdict has been given, and isLevelComplete that one is already on its way;
  // neither may be overtaken here.
  if (!race_ || adCheck || GameConstants::isLevelComplete || !player) return;
  // The count includes the player. With 4 riders, the race ends once 3 rivals are listed and the
  // player is not, which makes the player fourth. With no rival counted, the race cannot end this
  // way.
  const int rivals = standings_.riders() - 1;
  if (rivals < 1 || static_cast<int>(posOrder.size()) < rivals) return;
  if (std::find(posOrder.begin(), posOrder.end(), player) != posOrder.end()) return;
  // Every rival is over the line: nothing is left to race for. The player takes the last place.
  posOrder.push_back(player);
  // Set before the call because GameOver works out a reason of its own only when this one is
  // empty.
  failReason_ = "Every rival finished: you are " + ordinal(static_cast<int>(posOrder.size()));
  GameOver();
}

void GamePlayManager::setGameCounter() {
  LevelScripts::step(*this);
}

void GamePlayManager::startGame() {
  hideTutorial();
  setActive(mainCam, true);
  setActive(mainCanvas, true);
  const int n = GameConstants::activeLevel;
  if (lm) {
    if (GameObject* group = LevelManager::entryFor(lm->Enemies, n))
      for (size_t i = 0; i < group->childCount(); ++i) {
        GameObject* rival = group->child(i);
        // Rivals need both changes to ride: control handed to their controller, and a body that is
        // no longer kinematic, since physics forces do not move a kinematic one.
        if (auto* car = rival->getComponent<CarController>()) car->setCanBeControlled(true);
        if (auto* rb = rival->getComponent<Rigidbody>()) rb->setKinematic(false);
      }
    setActive(LevelManager::entryFor(lm->weather, n), true);
  }
  runStart_ = Time::time();
  // A negative value marks a run without an end yet; update and LevelComplete write the end time
  // only while it is negative.
  runEnd_ = -1;
  // A time trial has no place to reach: only its own clock.
  if (!TimeTrial::enabled) {
    setText(objTxt, "Get 1st OR ABOVE POSITION TO WIN!");
    if (objTxt) objTxt->gameObject().setActive(true);
  }
  invoke("hideObjective", 1.0);
}

void GamePlayManager::hideObjective() {
  if (objTxt) objTxt->gameObject().setActive(false);
  if (countDownTxt) countDownTxt->gameObject().setActive(false);
}

// Takes effect only as the first verdict. If a crash comes while a scheduled LevelComplete is
// still waiting, adCheck makes the later call return without touching panels or progress.
void GamePlayManager::GameOver() {
  if (adCheck) return;
  adCheck = true;
  if (failReason_.empty()) {
    // A race lost at the line names the place; every other failure without a reason is a crash.
    // The place is the player's line in the finish list (playerPos grows with later refreshes).
    auto at = std::find(posOrder.begin(), posOrder.end(), player);
    // The distance from the start of the list counts from 0, so a player at index 2 finished in
    // place 3.
    failReason_ = player && at != posOrder.end()
                      ? "You finished " + ordinal(static_cast<int>(at - posOrder.begin()) + 1)
                      : "Crashed";
  }
  setText(failReasonText, failReason_);
  // A race lost before the line (time up, a crash) still lists the player, after the finishers.
  if (race_ && player && std::find(posOrder.begin(), posOrder.end(), player) == posOrder.end())
    posOrder.push_back(player);
  setActive(levelFailPanel, true);
  // The last level has no next one to skip to (as it has no "Next" on the complete panel).
  if (GameConstants::activeLevel >= 20 && levelFailPanel) {
    // Bindings hold their op names as text, so the search finds ShowRewardedAd,
    // showConsoliRewarded and onRewardedVideoCompleted. Renaming those ops would leave their
    // buttons visible on the last level.
    std::vector<Button*> buttons;
    levelFailPanel->getComponentsInChildren(buttons);
    for (Button* b : buttons)
      for (const Binding& call : b->onClick)
        if (call.op.find("Rewarded") != std::string::npos) b->gameObject().setActive(false);
  }
  // Delayed calls stand still from here on, which is why the panel's ways out set the scale back
  // to 1 before they schedule a load.
  Time::setTimeScale(0);
  Log::plain(std::string("Game Over ") + (adCheck ? "True" : "False"));
  setPositions();
  VorlAdHandler::showFailureInterstitial();
  VorlAdHandler::showMREC();
  if (!TimeTrial::enabled) Analytics::LogLevelFail(GameConstants::activeLevel, failReason_);
}

void GamePlayManager::LevelComplete() {
  if (adCheck) return;
  adCheck = true;
  // Usually set by update at the finish; a completion called directly ends its clock here.
  if (runEnd_ < 0) runEnd_ = Time::time();
  // A time trial stores no progress and no campaign best: its own complete panel instead.
  if (TimeTrial* tt = TimeTrial::enabled ? TimeTrial::current() : nullptr) {
    // Returning here passes by nextLevel, so activeLevel and the unlocked count stay as they were.
    tt->complete();
    return;
  }
  // Runs before nextLevel, while activeLevel still names the level just ridden.
  storeBestTime();
  setActive(levelCompletePanel, true);
  GameConstants::isLevelComplete = true;
  nextLevel();
  toggleRatePanel(true);
  setPositions();
  Log::plain("Level Complete");
  VorlAdHandler::showSuccessInterstitial();
  VorlAdHandler::showMREC();
  // nextLevel has already moved the number on: completing level 3 leaves activeLevel at 4, and 3
  // is logged.
  Analytics::LogLevelComplete(GameConstants::activeLevel - 1);
}

void GamePlayManager::nextLevel() {
  // A reference, so the increment below changes GameConstants itself and the next scene load sees
  // it.
  int& level = GameConstants::activeLevel;
  // Beyond the last level there is nothing to unlock, and a stored count must never wrap.
  if (!levelInRange(level)) {
    Log::error("nextLevel: no level " + std::to_string(level) + " to complete");
    return;
  }
  // Every fourth level unlocks something: levels 4, 8, 12, 16 and 20 store carKey 1 to 5, so level
  // 12 stores carKey(3).
  if (level % 4 == 0 && level >= 4 && level <= 20) {
    setActive(unlockPanel, true);
    Prefs::setInt(GameConstants::carKey(level / 4), 1);
    Prefs::save();
  }
  const int unlocked = Prefs::getInt(GameConstants::unlockedLevels, 0);
  // completed keeps the old number while level moves on. With 5 stored, finishing level 5 stores
  // 6; replaying level 2 sets activeLevel to 3 and leaves the stored 5, so a replay takes no
  // progress away.
  const int completed = level++;
  if (completed >= unlocked) {
    Log::plain("temp: " + std::to_string(level));
    Prefs::setInt(GameConstants::unlockedLevels, level);
    Prefs::save();
  }
  // Tells restartGame that there is an advance to take back; the early return above leaves it
  // false.
  completedThisRun_ = true;
}

// Rebuilds the whole finish list from posOrder, so it can be called after every change. An entry
// that is gone or has no Enemy keeps its number with a blank name, and the places after it do not
// shift.
void GamePlayManager::setPositions() {
  ++playerPosTemp;
  std::string list;
  for (size_t i = 0; i < posOrder.size(); ++i) {
    GameObject* o = posOrder[i].get();
    const std::string place = std::to_string(i + 1);
    if (o && o->compareTag("Player")) {
      // The player's line in the finish order: later refreshes (a rival over the line in the
      // same frame) never move it.
      playerPos = static_cast<int>(i) + 1;
      list += place + ". Player \n";
    } else {
      Enemy* e = o ? o->getComponent<Enemy>() : nullptr;
      list += place + ". " + (e ? e->bikerName : std::string()) + " \n";
    }
  }
  setText(positionText, list);
  setText(positionText2, list);
}

void GamePlayManager::checkPlayerPos() {
  // A race's verdict is the player's place in the finish order; a ride has none (playerPos).
  auto at = std::find(posOrder.begin(), posOrder.end(), player);
  const int place = player && at != posOrder.end() ? static_cast<int>(at - posOrder.begin()) + 1 : playerPos;
  // Only first place wins a race: second or later leads to GameOver. A ride without a list entry
  // completes unless playerPos is above 1. The 3 s leave time for the finish animation.
  if (place > 1)
    invoke("GameOver", 3.0);
  else
    invoke("LevelComplete", 3.0);
}

// No camera is changed here: the rider's hand placement is switched off and the animator gets its
// "complete" flag. Without a player, Player component or driver nothing happens.
void GamePlayManager::showWinCam() {
  Player* p = player ? player->getComponent<Player>() : nullptr;
  GameObject* rider = p ? p->driver.get() : nullptr;
  if (!rider) return;
  if (auto* anim = rider->getComponent<BikeRiderAnimation>()) anim->handPlacement = false;
  if (auto* animator = rider->getComponent<Animator>()) animator->setBool("complete", true);
}

void GamePlayManager::pauseGame() {
  click();
  // Delayed calls already scheduled wait as well, and go on when resumeGame sets the scale back to
  // 1.
  Time::setTimeScale(0);
  setActive(pausePanel, true);
  VorlAdHandler::showPauseInterstitial();
  VorlAdHandler::showMREC();
}

void GamePlayManager::resumeGame() {
  click();
  Time::setTimeScale(1);
  setActive(pausePanel, false);
  VorlAdHandler::hideBanner();
  VorlAdHandler::hideMREC();
}

// Completing level 3 left activeLevel at 4; it goes back to 3 before the reload, or the replay
// would open the next level.
void GamePlayManager::restartGame() {
  click();
  Time::setTimeScale(1);
  // Only a completion advanced the level; a lost race (finished, but not first) replays it.
  if (GameConstants::isLevelComplete && completedThisRun_) --GameConstants::activeLevel;
  // The panel's medium rectangle goes with it, before the new run's display shows.
  VorlAdHandler::hideMREC();
  reloadActiveScene();
}

// Replays the level activeLevel names now, without the step back that restartGame makes.
void GamePlayManager::restartGameWithAd() {
  click();
  Time::setTimeScale(1);
  VorlAdHandler::hideMREC();
  reloadActiveScene();
}

// The scene it leads to is "GamePlay", loaded by game() after 3 s. After a rewarded skip,
// nextLevel has already advanced activeLevel, so the following level opens directly.
void GamePlayManager::gotoLevelSelection() {
  click();
  // Offered from the failure and pause panels too, where the clock stands still: the delayed
  // load below counts game time and would never come.
  Time::setTimeScale(1);
  showLoadingPanel();
  invoke("game", 3.0);
  VorlAdHandler::showMREC();
}

void GamePlayManager::toMainMenu() {
  click();
  Time::setTimeScale(1);
  showLoadingPanel();
  // Both calls are timed from now: the ad is asked for halfway through the loading panel, and the
  // scene changes 1.5 s after it.
  invoke("showAd", 1.5);
  invoke("changeScene", 3.0);
  VorlAdHandler::showMREC();
}

// Closes the panels first so that their controls cannot be pressed during the wait for the load. A
// new panel that offers a way out belongs in this list.
void GamePlayManager::showLoadingPanel() {
  for (auto* panel :
       {&pausePanel, &levelFailPanel, &levelCompletePanel, &confirmPanel, &rateUsPanel, &unlockPanel})
    setActive(*panel, false);
  setActive(loadingPanel, true);
}

void GamePlayManager::toMainMenuWithAd() {
  toMainMenu();
}

void GamePlayManager::toVehicleSelection() {
  // The rider selection's delayed move needs the game clock running.
  Time::setTimeScale(1);
  // The failure panel's medium rectangle stays with the panel.
  VorlAdHandler::hideMREC();
  loadScene("CharacterSelection");
}

void GamePlayManager::showAd() {
  VorlAdHandler::showPlayButtonInterstitial();
}

void GamePlayManager::changeScene() {
  loadScene("MainMenu");
  VorlAdHandler::hideMREC();
}

void GamePlayManager::game() {
  loadScene("GamePlay");
  VorlAdHandler::hideMREC();
}

void GamePlayManager::ShowRewardedAd() {
  click();
  // Without an ad manager the player gets the failure text at once instead of a button that does
  // nothing.
  if (!AdCalls::instance) {
    handleRewardFailure();
    return;
  }
  // The ad manager calls back on the main thread, possibly after this scene ended.
  const Ref<GamePlayManager> self = this;
  AdCalls::instance->ShowRewardedAd(
      [self] {
        if (self) self->testReward();
      },
      [self] {
        if (self) self->handleRewardFailure();
      });
}

void GamePlayManager::showConsoliRewarded() {
  ShowRewardedAd();
}

void GamePlayManager::testReward() {
  // Checked before nextLevel, which accepts level 20 and would move activeLevel to 21.
  if (!skipPossible()) return;
  nextLevel();
  gotoLevelSelection();
  Analytics::LogEvent("RewardedVideo", "SkipLevel", static_cast<float>(GameConstants::activeLevel));
}

void GamePlayManager::handleRewardFailure() {
  setText(rewardText, "No Reward At the Moment or No Internet!");
}

bool GamePlayManager::skipPossible() const {
  if (GameConstants::activeLevel < 20) return true;
  Log::error("skip: level " + std::to_string(GameConstants::activeLevel) +
             " is the last, nothing to skip to");
  return false;
}

// Gives the same skip as testReward, but logs no event.
void GamePlayManager::onRewardedVideoCompleted() {
  if (!skipPossible()) return;
  nextLevel();
  gotoLevelSelection();
}

void GamePlayManager::toggleRatePanel(bool val) {
  if (!val) {
    setActive(rateUsPanel, false);
    return;
  }
  // Asks on every second completion: a count of 0 becomes 1, and the next call finds 1, shows the
  // panel unless the player has rated, and starts again at 0. The count is static, so it carries
  // over between levels.
  if (GameConstants::rateUsCount == 1) {
    if (Prefs::getInt(GameConstants::rateUs) != 1) setActive(rateUsPanel, true);
    GameConstants::rateUsCount = 0;
  } else {
    ++GameConstants::rateUsCount;
  }
}

void GamePlayManager::RateUs() {
  click();
  Application::openURL(GameConstants::rateUsLink);
  // This stored 1 keeps toggleRatePanel from opening the panel again, in later sessions too.
  Prefs::setInt(GameConstants::rateUs, 1);
  Prefs::save();
  toggleRatePanel(false);
}

void GamePlayManager::toggleConfirmPanel(bool val) {
  setActive(confirmPanel, val);
}

void GamePlayManager::toggleUnlockPanel(bool val) {
  setActive(unlockPanel, val);
}

void GamePlayManager::toggleComplatePanel(bool val) {
  // Closing this panel also restarts the clock, which the other panel toggles leave alone.
  if (!val) Time::setTimeScale(1);
  setActive(levelCompletePanel, val);
}

void GamePlayManager::setTutorial() {
  setActive(tutorialPanel, false);
  Prefs::setInt(GameConstants::tutorial, 1);
  Prefs::save();
}

void GamePlayManager::toggleMiniMap(bool) {}

void GamePlayManager::throwGrenade() {
  // One throw at a time: the flag stays set until resetThrow clears it together with the
  // animator's "isThrow", so further presses are ignored meanwhile.
  if (GameConstants::grenadeCheck) return;
  if (Animator* a = player ? player->getComponent<Animator>() : nullptr) a->setBool("isThrow", true);
  GameConstants::grenadeCheck = true;
}

void GamePlayManager::resetThrow() {
  if (Animator* a = player ? player->getComponent<Animator>() : nullptr) a->setBool("isThrow", false);
  GameConstants::grenadeCheck = false;
}

void GamePlayManager::testing() {
  GameConstants::isLevelComplete = true;
  // As if the player had finished first: the verdict taken next frame is a completion.
  playerPos = 1;
}

// The argument goes into fadeSpeed, and the way back starts after a fixed 2 s whatever its value;
// startFadeToClear then puts its own speed of 10 in its place.
void GamePlayManager::startFadeToBlack(float time) {
  if (!fadeImg) return;
  fadeImg->fadeSpeed = time;
  fadeImg->toggleFade = false;
  fadeImg->gameObject().setActive(true);
  invoke("startFadeToClear", 2.0);
}

void GamePlayManager::startFadeToClear() {
  if (!fadeImg) return;
  fadeImg->fadeSpeed = 10;
  fadeImg->toggleFade = true;
}

// Uses fadingImg, a separate image from startFadeToBlack's, and keeps its speed and active state
// as they are.
void GamePlayManager::startFadingToBlack() {
  if (fadingImg) fadingImg->toggleFade = false;
  invoke("resumeToNormal", 2.0);
}

void GamePlayManager::resumeToNormal() {
  if (fadingImg) fadingImg->toggleFade = true;
}

void GamePlayManager::fadeIn(float time) {
  CameraFade::add();
  CameraFade::fadeTo(1.0f, time);
  // The wait of 2 s is fixed and does not follow the time argument; fadeOut then brings the camera
  // back to 0 with its own 0.8.
  invoke("fadeOut", 2.0);
}

void GamePlayManager::fadeOut() {
  CameraFade::add();
  CameraFade::fadeTo(0.0f, 0.8f);
}

void GamePlayManager::click() {
  if (BtnSound) BtnSound->play();
}

}  // namespace tc

using namespace tc;
// Names passed to invoke, such as "GameOver", "game" or "fadeOut", are plain text that the
// compiler cannot check, and each of them is registered here. Rename a method's op and its invoke
// calls together.
TC_REGISTER_COMPONENT(GamePlayManager, {
  c.field("player", &GamePlayManager::player)
      .field("mainCam", &GamePlayManager::mainCam)
      .field("mainCanvas", &GamePlayManager::mainCanvas)
      .field("fadeImg", &GamePlayManager::fadeImg)
      .field("pausePanel", &GamePlayManager::pausePanel)
      .field("levelFailPanel", &GamePlayManager::levelFailPanel)
      .field("levelCompletePanel", &GamePlayManager::levelCompletePanel)
      .field("confirmPanel", &GamePlayManager::confirmPanel)
      .field("rateUsPanel", &GamePlayManager::rateUsPanel)
      .field("unlockPanel", &GamePlayManager::unlockPanel)
      .field("tutorialPanel", &GamePlayManager::tutorialPanel)
      .field("loadingPanel", &GamePlayManager::loadingPanel)
      .field("minimap", &GamePlayManager::minimap)
      .field("lm", &GamePlayManager::lm)
      .field("dialogScript", &GamePlayManager::dialogScript)
      .field("rewardText", &GamePlayManager::rewardText)
      .field("countDownTxt", &GamePlayManager::countDownTxt)
      .field("nextBtn", &GamePlayManager::nextBtn)
      .field("fadingImg", &GamePlayManager::fadingImg)
      .field("BtnSound", &GamePlayManager::BtnSound)
      .field("crashSound", &GamePlayManager::crashSound)
      .field("oneTimeCheck", &GamePlayManager::oneTimeCheck)
      .field("adCheck", &GamePlayManager::adCheck)
      .field("PositionInt", &GamePlayManager::PositionInt)
      .field("posOrder", &GamePlayManager::posOrder)
      .field("positionText", &GamePlayManager::positionText)
      .field("positionText2", &GamePlayManager::positionText2)
      .field("lapText", &GamePlayManager::lapText)
      .field("objTxt", &GamePlayManager::objTxt)
      .field("gameCounter", &GamePlayManager::gameCounter)
      .field("playerPosTemp", &GamePlayManager::playerPosTemp)
      .field("playerPos", &GamePlayManager::playerPos)
      .field("playerLap", &GamePlayManager::playerLap)
      .field("Dialog", &GamePlayManager::Dialog)
      .field("speedText", &GamePlayManager::speedText)
      .field("lapLabel", &GamePlayManager::lapLabel)
      .field("failReasonText", &GamePlayManager::failReasonText)
      .field("raceTimeText", &GamePlayManager::raceTimeText)
      .field("bestTimeText", &GamePlayManager::bestTimeText)
      .field("newBestBadge", &GamePlayManager::newBestBadge)
      .field("skipStoryButton", &GamePlayManager::skipStoryButton);
  c.op("setGameCounter", &GamePlayManager::setGameCounter)
      .op("startGame", &GamePlayManager::startGame)
      .op("hideObjective", &GamePlayManager::hideObjective)
      .op("GameOver", &GamePlayManager::GameOver)
      .op("LevelComplete", &GamePlayManager::LevelComplete)
      .op("nextLevel", &GamePlayManager::nextLevel)
      .op("setPositions", &GamePlayManager::setPositions)
      .op("checkPlayerPos", &GamePlayManager::checkPlayerPos)
      .op("showWinCam", &GamePlayManager::showWinCam)
      .op("pauseGame", &GamePlayManager::pauseGame)
      .op("resumeGame", &GamePlayManager::resumeGame)
      .op("restartGame", &GamePlayManager::restartGame)
      .op("restartGameWithAd", &GamePlayManager::restartGameWithAd)
      .op("gotoLevelSelection", &GamePlayManager::gotoLevelSelection)
      .op("toMainMenu", &GamePlayManager::toMainMenu)
      .op("toMainMenuWithAd", &GamePlayManager::toMainMenuWithAd)
      .op("toVehicleSelection", &GamePlayManager::toVehicleSelection)
      .op("showAd", &GamePlayManager::showAd)
      .op("changeScene", &GamePlayManager::changeScene)
      .op("game", &GamePlayManager::game)
      .op("ShowRewardedAd", &GamePlayManager::ShowRewardedAd)
      .op("showConsoliRewarded", &GamePlayManager::showConsoliRewarded)
      .op("testReward", &GamePlayManager::testReward)
      .op("handleRewardFailure", &GamePlayManager::handleRewardFailure)
      .op("onRewardedVideoCompleted", &GamePlayManager::onRewardedVideoCompleted)
      .op("toggleRatePanel", &GamePlayManager::toggleRatePanel)
      .op("RateUs", &GamePlayManager::RateUs)
      .op("toggleConfirmPanel", &GamePlayManager::toggleConfirmPanel)
      .op("toggleUnlockPanel", &GamePlayManager::toggleUnlockPanel)
      .op("toggleComplatePanel", &GamePlayManager::toggleComplatePanel)
      .op("setTutorial", &GamePlayManager::setTutorial)
      .op("toggleMiniMap", &GamePlayManager::toggleMiniMap)
      .op("throwGrenade", &GamePlayManager::throwGrenade)
      .op("resetThrow", &GamePlayManager::resetThrow)
      .op("testing", &GamePlayManager::testing)
      .op("startFadeToBlack", &GamePlayManager::startFadeToBlack)
      .op("startFadeToClear", &GamePlayManager::startFadeToClear)
      .op("startFadingToBlack", &GamePlayManager::startFadingToBlack)
      .op("resumeToNormal", &GamePlayManager::resumeToNormal)
      .op("fadeIn", &GamePlayManager::fadeIn)
      .op("fadeOut", &GamePlayManager::fadeOut)
      .op("setFailReason", &GamePlayManager::setFailReason)
      .op("checkpointPassed", &GamePlayManager::checkpointPassed)
      .op("showTutorial", &GamePlayManager::showTutorial)
      .op("hideTutorial", &GamePlayManager::hideTutorial)
      .op("skipStory", &GamePlayManager::skipStory);
})

/*
 * Fills a list of levels with names, kinds and best times, and starts the ride on the one picked.
 * start writes the list and removes the locks of playable levels; in the time trial, update writes
 * the list again whenever the leaderboard's answers change. A pick passes through selectLevel,
 * which checks the range and the lock, stores activeLevel and hands over to toGamePlay, whose
 * timers show an ad and then load the scene. TimeTrial::enabled and
 * GameConstants::activeCharacter, set before this screen opens, decide which best times appear.
 */
#include "game/frontend/LevelSelection.h"

#include "game/frontend/MenuControls.h"
#include "game/play/GamePlayManager.h"
#include "game/play/TimeTrial.h"
#include "game/services/Analytics.h"
#include "game/services/Leaderboard.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/levelgen/LevelData.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

// Read from the store on each call; the default 1 keeps the first level playable when nothing has
// been stored.
int LevelSelection::unlockedCount() {
  return Prefs::getInt(GameConstants::unlockedLevels, 1);
}

// The time scale goes back to 1 because toGamePlay's delays run in scaled time and would not
// elapse under a scale of 0.
void LevelSelection::start() {
  setActive(selectionBtn, false);
  describeLevels();
  checkLevelsAreLocked();
  Time::setTimeScale(1);
}

void LevelSelection::onApplicationQuit() {
  Analytics::LogEvent("GameExitted", "LevelSelection", 1);
}

// Trial bests are kept per level and bike, campaign bests per level alone. The divisors turn both
// units into seconds: a stored 6543 in the trial and 65430 in the campaign both become 65.43.
// Testing the key first keeps a level never finished from showing a time of zero.
std::string LevelSelection::bestTimeText(int level) {
  if (TimeTrial::enabled) {
    const std::string key = TimeTrial::bestKey(level, GameConstants::activeCharacter);
    return Prefs::hasKey(key) ? GamePlayManager::formatTime(Prefs::getInt(key) / 100.0) : "";
  }
  const std::string key = GamePlayManager::bestTimeKey(level);
  return Prefs::hasKey(key) ? GamePlayManager::formatTime(Prefs::getInt(key) / 1000.0) : "";
}

void LevelSelection::describeLevels() {
  if (GameObject* t = title.get())
    if (Text* text = t->getComponent<Text>())
      text->setText(TimeTrial::enabled ? trialTitle() : "Select Level");
  Engine* e = Engine::current();
  // Runs to the end of the longer list, so a level with only a name object or only an info object
  // is still filled in.
  for (size_t i = 0; i < levelNames.size() || i < levelInfos.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    std::string why;
    const auto data = e ? LevelData::load(e->config().contentDir, n, &why) : std::nullopt;
    // A level whose data fails to load is logged and gets an empty name, but its best time is
    // still shown. Without an engine nothing was tried, so nothing is logged.
    if (!data && e) Log::error("level selection: " + why);
    std::string info = data ? (data->isRace() ? "RACE" : "RIDE") : "";
    const std::string best = bestTimeText(n);
    if (!best.empty()) info += (TimeTrial::enabled ? "  TT " : "  BEST ") + best;
    if (TimeTrial::enabled)
      if (Leaderboard* lb = Leaderboard::get(); lb && lb->active())
        if (const auto rec = lb->recordOf(n)) info += "\nREC " + TimeTrial::formatTime(rec->clockSteps);
    Text* name = i < levelNames.size() && levelNames[i] ? levelNames[i]->getComponent<Text>() : nullptr;
    Text* kind = i < levelInfos.size() && levelInfos[i] ? levelInfos[i]->getComponent<Text>() : nullptr;
    if (name) name->setText(data ? data->name : "");
    if (kind) kind->setText(info);
  }
}

// Builds the title from up to two parts, the state of the records and the fate of the last run.
// Offline records and a run ranked 3 give "Time Trial: Offline, last run Rank 3"; with neither
// part the plain title is returned.
std::string LevelSelection::trialTitle() {
  Leaderboard* lb = Leaderboard::get();
  const std::string plain = "Time Trial: Select Level";
  if (!lb || !lb->active()) return plain;
  std::string out;
  const auto status = lb->records(true).status;
  if (status == Leaderboard::Status::Offline || status == Leaderboard::Status::Refused)
    out = Leaderboard::word(status);
  // The run just ridden: its replay goes out once its level is left, so its place arrives here.
  const auto& fate = lb->lastRun();
  using S = Leaderboard::Status;
  // A level of 0 or a status of Off means there is no run to report.
  if (fate.level > 0 && fate.status != S::Off) {
    out += out.empty() ? "Last run " : ", last run ";
    if (fate.status == S::Ready)
      out += "Rank " + std::to_string(fate.run.rank);
    else if (fate.status == S::Waiting)
      out += fate.delivered ? "verifying..." : "sending...";
    else if (fate.status == S::Refused && !fate.run.reason.empty())
      out += "rejected (" + fate.run.reason + ")";
    else
      out += Leaderboard::word(fate.status);
  }
  return out.empty() ? plain : "Time Trial: " + out;
}

void LevelSelection::update() {
  // The records arrive some frames later; the list is written again when they do.
  Leaderboard* lb = Leaderboard::get();
  if (!TimeTrial::enabled || !lb || !lb->active()) return;
  const auto& fate = lb->lastRun();
  // Packs what the list and title depend on into one number, so a single comparison detects a
  // change. Status 1, run status 2, delivered and rank 3 give 1 + 16 + 64 + 384 = 465. The parts
  // stay apart only while both status values are below 8, so a longer Status list needs wider
  // factors.
  const int now = static_cast<int>(lb->records().status) + 8 * static_cast<int>(fate.status) +
                  64 * (fate.delivered ? 1 : 0) + 128 * fate.run.rank;
  if (now == recordsSeen_) return;
  // Stored before the rewrite so that an unchanged state costs no further level loads in later
  // frames. The initial -1 makes the first check rewrite the list.
  recordsSeen_ = now;
  describeLevels();
}

// Element i belongs to level i + 1, so with 3 levels unlocked the elements 0, 1 and 2 are hidden.
void LevelSelection::checkLevelsAreLocked() {
  for (size_t i = 0; i < locks.size(); ++i)
    if (static_cast<int>(i) < unlockedCount()) setActive(locks[i], false);
}

// Despite the name, true means the level may be played. A refusal also has a visible effect, so
// this is not a plain query.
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
  // activeLevel is written only after the lock test, so a refused pick leaves the earlier choice
  // in place.
  if (!checkIfLocked(num)) return;
  GameConstants::activeLevel = num;
  toGamePlay();
}

// Both timers start together: the ad comes 1.5 s after the press and the scene 4 s after it,
// whatever the ad does in between. The strings match op names registered below and must be renamed
// with them.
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

// Also removes the banner that toGamePlay put up.
void LevelSelection::gameplay() {
  Engine::current()->loadScene("GamePlay");
  VorlAdHandler::hideMREC();
}

void LevelSelection::LoadScreen() {
  startSequence(loadedScreen());
}

// A coroutine that checks the load once per frame, so frames keep running meanwhile. The handle
// lives in the async member, where it outlasts each suspension.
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
      .field("lockedPanel", &LevelSelection::lockedPanel)
      .field("title", &LevelSelection::title)
      .field("levelNames", &LevelSelection::levelNames)
      .field("levelInfos", &LevelSelection::levelInfos);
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

// The gameplay manager's display and results: the true race order and the live position kept
// to it, the lap or checkpoint counter, the speed, the minimap's visibility, the first-run help,
// skipping a replayed story, the failure reason and the level's best time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/play/GamePlayManager.h"
#include "game/play/LevelScripts.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/DestinationPoint.h"
#include "game/world/LevelManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/packages/BikeController.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
/// How long the live position may disagree with the true order before it is corrected, game
/// seconds: an overtake trigger reports a pass a moment after it happened, and riders side by
/// side swap places back and forth.
constexpr double kPlaceSettle = 0.2;
/// The ride checkpoints under `o` (tagged "cp"), counted into `n`.
void countCheckpoints(const GameObject& o, int& n) {
  for (size_t i = 0; i < o.childCount(); ++i) {
    const GameObject* c = o.child(i);
    if (c->compareTag("cp") && c->getComponent<DestinationPoint>()) ++n;
    countCheckpoints(*c, n);
  }
}
}  // namespace

std::string GamePlayManager::formatTime(double seconds) {
  const long cs = std::lround(std::max(0.0, seconds) * 100.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%02ld", cs / 6000, (cs / 100) % 60, cs % 100);
  return buf;
}

std::string GamePlayManager::ordinal(int n) {
  const int tens = (n / 10) % 10, last = n % 10;
  const char* suffix = "th";
  if (tens != 1 && last == 1) suffix = "st";
  if (tens != 1 && last == 2) suffix = "nd";
  if (tens != 1 && last == 3) suffix = "rd";
  return std::to_string(n) + suffix;
}

void GamePlayManager::prepareHud() {
  const int n = GameConstants::activeLevel;
  GameObject* root = lm ? LevelManager::entryFor(lm->levels, n) : nullptr;
  if (!player || !root || !root->activeInHierarchy()) return;
  hudPrepared_ = true;
  race_ = standings_.prepare(*root, LevelManager::entryFor(lm->Enemies, n), *player);
  checkpoints_ = 0;
  if (!race_) {
    countCheckpoints(*root, checkpoints_);
    // Rides have no laps and no rivals: the counter shows checkpoints, the place is hidden.
    setLivePlace(std::nullopt);
    setText(lapLabel, "CHECKPOINT");
    runStart_ = Time::time();
    showTutorial();
    invoke("hideTutorial", 6.0);
    return;
  }
  // The grid decides the first place shown, and which trigger of each pair is armed.
  truePlace_ = standings_.place(posOrder);
  PositionInt = truePlace_;
  standings_.syncTriggers();
  setLivePlace(PositionInt);
  if (Trace::enabled()) Trace::emit("standing", {{"place", truePlace_}, {"riders", standings_.riders()}});
}

void GamePlayManager::updateStandings() {
  if (!race_) return;
  const int place = standings_.place(posOrder);
  if (place != truePlace_) {
    truePlace_ = place;
    if (Trace::enabled()) Trace::emit("standing", {{"place", truePlace_}, {"riders", standings_.riders()}});
  }
  // Once the player has finished the place is the finishing place; the triggers have stopped.
  if (place == PositionInt) {
    mismatchSince_ = -1;
    return;
  }
  const double now = Time::time();
  if (mismatchSince_ < 0) mismatchSince_ = now;
  if (now - mismatchSince_ < kPlaceSettle && !GameConstants::isLevelComplete) return;
  mismatchSince_ = -1;
  PositionInt = place;
  standings_.syncTriggers();
  setLivePlace(place);
}

void GamePlayManager::updateHud() {
  if (!speedText || !player) return;
  const auto* bike = player->getComponent<BikeController>();
  const int kmh = bike ? static_cast<int>(std::lround(std::abs(bike->speed()) * 3.6f)) : 0;
  if (kmh == speedKmh_) return;
  speedKmh_ = kmh;
  speedShown_.clear();
  speedShown_ += std::to_string(kmh);
  speedShown_ += " km/h";
  speedText->setText(speedShown_);
}

double GamePlayManager::runTime() const {
  if (runStart_ < 0) return 0;
  return (runEnd_ >= 0 ? runEnd_ : Time::time()) - runStart_;
}

void GamePlayManager::setFailReason(const std::string& reason) {
  failReason_ = reason;
}

void GamePlayManager::checkpointPassed() {
  ++checkpointsPassed_;
}

void GamePlayManager::storeBestTime() {
  // A completion without a timed run (marked complete before "GO!!!") has no time to keep.
  if (runStart_ < 0) {
    setText(raceTimeText, "");
    setText(bestTimeText, "");
    setActive(newBestBadge, false);
    return;
  }
  // Called before nextLevel advances activeLevel: this is the level just completed.
  const std::string key = bestTimeKey(GameConstants::activeLevel);
  const int ms = static_cast<int>(std::lround(runTime() * 1000.0));
  const bool had = Prefs::hasKey(key);
  const int best = had ? Prefs::getInt(key) : 0;
  const bool beaten = had && ms < best;
  if (!had || beaten) {
    Prefs::setInt(key, ms);
    Prefs::save();
  }
  setText(raceTimeText, "Time " + formatTime(runTime()));
  setText(bestTimeText, "Best " + formatTime((had && !beaten ? best : ms) / 1000.0));
  setActive(newBestBadge, beaten);
}

void GamePlayManager::syncMinimap() {
  const bool hud = mainCanvas && mainCanvas->activeInHierarchy();
  for (GameObject* m : pointers(minimap))
    if (m && m->activeSelf() != hud) m->setActive(hud);
}

bool GamePlayManager::storySkippable() const {
  const int n = GameConstants::activeLevel;
  if (!LevelScripts::inStory(*this)) return false;
  return Prefs::getInt(GameConstants::unlockedLevels, 1) > n || Prefs::getInt(storySeenKey(n)) == 1;
}

void GamePlayManager::skipStory() {
  if (storySkippable()) endStory();
}

void GamePlayManager::endStory() {
  if (!LevelScripts::inStory(*this)) return;
  // The story's pending steps and dips go; the screen comes back from any dip.
  cancelInvoke();
  LevelScripts::skip(*this);
  resumeToNormal();
}

void GamePlayManager::showTutorial() {
  if (!tutorialPanel || Prefs::getInt(GameConstants::tutorial) == 1) return;
  tutorialPanel->setActive(true);
}

void GamePlayManager::hideTutorial() {
  // Once shown, the help counts as read even when it went away by itself: it does not cover
  // the grid again at the next start or retry.
  if (tutorialPanel && tutorialPanel->activeSelf()) {
    Prefs::setInt(GameConstants::tutorial, 1);
    Prefs::save();
  }
  setActive(tutorialPanel, false);
}

}  // namespace tc

/*
 * Turns a level into a run against the clock and keeps the personal best together with its path.
 * start() strips the level of rivals, story and time limit and loads the ghosts, fixedUpdate()
 * counts steps, records the path and detects splits, and finish() freezes the result and stores a
 * new best. complete() then shows the results, calling finish() itself if the clock has not
 * stopped yet. Times are held as counts of fixed steps and become hundredths or text when
 * compared, stored or shown. The static flags outlive a scene load, so a choice made on the
 * results panel reaches the next run.
 */
#include "game/play/TimeTrial.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "game/play/GamePlayManager.h"
#include "game/play/Player.h"
#include "game/play/TimeTrialBoard.h"
#include "game/play/TimeTrialGhost.h"
#include "game/services/Analytics.h"
#include "game/services/Leaderboard.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/LevelManager.h"
#include "game/world/Timer.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {

TimeTrial* current_ = nullptr;
/// Seconds a split stays on screen.
constexpr float kFlashSeconds = 3.0f;
/// The record's ghost: washed towards gold, to tell it from the own best's cyan.
constexpr glm::vec4 kRecordTint{1.0f, 0.78f, 0.15f, 0.55f};

// Counts the tagged objects in a whole subtree. A destroyed object is skipped with its children,
// so a reached checkpoint drops out of the count even if it still hangs in the tree; inactive
// objects do count.
int countTagged(const GameObject& o, const char* tag) {
  if (o.isDestroyed()) return 0;
  int n = o.compareTag(tag) ? 1 : 0;
  for (size_t i = 0; i < o.childCount(); ++i) n += countTagged(*o.child(i), tag);
  return n;
}

// Rounds to the nearest hundredth, since the floating-point product can fall just short of the
// exact value. The clock text and the stored best both go through here, so they agree.
uint32_t hundredths(uint32_t steps) {
  return static_cast<uint32_t>(std::lround(steps * Time::kFixedDeltaTime * 100.0));
}

}  // namespace

TimeTrial* TimeTrial::current() {
  return current_;
}

// The separator keeps pairs apart: level 1 with bike 12 gives "ttBest_1_12", level 11 with bike 2
// gives "ttBest_11_2".
std::string TimeTrial::bestKey(int level, int bike) {
  return "ttBest_" + std::to_string(level) + "_" + std::to_string(bike);
}

Text& TimeTrial::addPanelText(Scene& s, GameObject* parent, const char* name, glm::vec2 anchor,
                              glm::vec2 size, int fontSize, const std::string& text) {
  GameObject& o = s.createObject(name, parent);
  auto& r = o.addComponent<RectLayout>();
  r.anchor = anchor;
  r.size = size;
  Text& t = o.addComponent<Text>();
  t.fontSize = fontSize;
  t.bold = true;
  t.text = text;
  return t;
}

// Level 3 on bike 1 gives "/tt-03-bike-1.ghost" under the replay folder. The buffer holds the name
// for any two int values.
std::string TimeTrial::ghostPath(int level, int bike) {
  char name[48];
  std::snprintf(name, sizeof name, "/tt-%02d-bike-%d.ghost", level, bike);
  return replayDir + name;
}

// Splits hundredths into minutes, seconds and rest: 8345 gives 8345 / 6000 = 1, 83 % 60 = 23 and
// 45, so "1:23.45". Minutes are not wrapped into hours.
std::string TimeTrial::formatTime(uint32_t steps) {
  const uint32_t h = hundredths(steps);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u.%02u", h / 6000, h / 100 % 60, h % 100);
  return buf;
}

// The sign is printed for gains and losses alike, and an exact tie reads "+0.00".
std::string TimeTrial::formatDelta(int64_t steps) {
  const double s = static_cast<double>(steps) * Time::kFixedDeltaTime;
  char buf[32];
  // Tenths from a second up; below it hundredths, so a close split never reads "-0.0".
  std::snprintf(buf, sizeof buf, std::abs(s) < 1.0 ? "%+.2f" : "%+.1f", s);
  return buf;
}

void TimeTrial::awake() {
  current_ = this;
}

// Clears the pointer only if it is still this trial's: another trial may have registered itself in
// awake() before this one is destroyed.
void TimeTrial::onDestroy() {
  if (current_ == this) current_ = nullptr;
}

void TimeTrial::start() {
  Engine* e = Engine::current();
  if (!gpm && e) gpm = e->findObjectOfType<GamePlayManager>();
  level_ = GameConstants::activeLevel;
  bike_ = GameConstants::activeCharacter;
  LevelManager* lm = gpm ? gpm->lm.get() : nullptr;
  race_ = false;
  if (lm)
    if (GameObject* rivals = LevelManager::entryFor(lm->Enemies, level_);
        rivals && rivals->childCount() > 0) {
      race_ = true;
      // Alone on the road: the race position shown would tell nothing.
      gpm->setLivePlace(std::nullopt);
      // Hidden before the level runs on; race_ remembers that rivals existed, because released()
      // later needs to know whether there is a countdown to wait for.
      rivals->setActive(false);
    }
  // The trial is the riding alone: no story before it and no time limit of the level's own
  // (one clock on screen, the trial's).
  if (gpm) gpm->endStory();
  // The limit's text may sit on another object than the timer, so it is hidden separately from
  // disabling the component.
  if (Timer* limit = e ? e->findObjectOfType<Timer>() : nullptr) {
    limit->stop = true;
    limit->setEnabled(false);
    if (limit->text) limit->text->gameObject().setActive(false);
  }
  root_ = lm ? LevelManager::entryFor(lm->levels, level_) : nullptr;
  bike_obj_ = gpm ? gpm->player : nullptr;
  if (race_ && bike_obj_)
    if (auto* rb = bike_obj_->getComponent<Rigidbody>()) {
      // Held on the grid until "GO!!!": the clock starts there.
      rb->setKinematic(true);
      // Tells fixedUpdate() that the body was made kinematic here and has to be let go at the
      // release.
      held_ = true;
    }
  // The starting count: fixedUpdate() reads a fall below it as a checkpoint reached.
  checkpoints_ = root_ ? countTagged(*root_, "cp") : 0;
  // 0 stands for "no best yet", which finish() relies on.
  bestHundredths_ = Prefs::getInt(bestKey(level_, bike_), 0);
  // Loaded into a local first, so ghostTrack_ is filled only by a good file. The track is kept
  // even when no ghost bike can be built, since its splits are still compared.
  if (GhostTrack best; best.load(ghostPath(level_, bike_))) {
    ghostTrack_ = std::move(best);
    if (bike_obj_ && e) ghost_ = TimeTrialGhost::build(*e->activeScene(), *bike_obj_);
  }
  // The flag is cleared before anything else is tested, so a replay or an inactive leaderboard
  // uses it up too and it cannot carry over to a later run.
  if (std::exchange(raceRecord, false) && !playback)
    if (Leaderboard* lb = Leaderboard::get(); lb && lb->active()) {
      const auto& g = lb->ghost(level_, bike_);
      // The record's track is decoded only once its answer is Ready; otherwise the run goes ahead
      // without a record ghost.
      if (g.status == Leaderboard::Status::Ready && recordTrack_.decode(g.value.track) && bike_obj_ && e) {
        recordGhost_ = TimeTrialGhost::build(*e->activeScene(), *bike_obj_, "recordGhost", kRecordTint);
        Log::plain("time trial: racing the record, " + formatTime(g.value.entry.clockSteps) + " by " +
                   g.value.entry.name);
      }
    }
  buildUi();
  if (!playback) Analytics::LogEvent("TimeTrial", "Start", static_cast<float>(level_));
}

// A ride is free at once. A race waits for the countdown text to read exactly "GO!!!", so that
// wording ties this check to whatever writes the text.
bool TimeTrial::released() const {
  if (!race_) return true;
  const Text* t = gpm ? gpm->countDownTxt.get() : nullptr;
  return t && t->getText() == "GO!!!";
}

// One call is one tick of the clock. Completion is tested before the tick is counted, so the step
// that sees the level complete adds nothing to the time.
void TimeTrial::fixedUpdate() {
  if (finished_) return;
  if (!running_) {
    if (!released()) return;
    running_ = true;
    if (held_)
      if (auto* rb = bike_obj_ ? bike_obj_->getComponent<Rigidbody>() : nullptr) rb->setKinematic(false);
    held_ = false;
  }
  if (GameConstants::isLevelComplete) {
    finish();
    return;
  }
  // Sampled before the clock advances, so sample k holds the pose at clock 5k: the start is sample
  // 0 and clock 10 is sample 2. moveGhost() depends on this spacing.
  if (clock_ % kGhostEvery == 0 && bike_obj_) path_.add(bike_obj_->transform());
  ++clock_;
  moveGhost();
  // Checkpoints remove themselves once reached; the mid trigger re-arms a race's lap count.
  if (root_ && Engine::structureVersion() != countedAt_) {
    // The tree is walked again only after the scene's structure has changed, not on every step.
    countedAt_ = Engine::structureVersion();
    const int n = countTagged(*root_, "cp");
    // Only a fall in the count is a split. Two checkpoints vanishing between counts give one
    // split, and a rise merely sets the new base for the next comparison.
    if (n < checkpoints_) split();
    checkpoints_ = n;
  }
  if (Player* p = bike_obj_ ? bike_obj_->getComponent<Player>() : nullptr) {
    // A lap split falls on the step where isPass goes from true to false; wasPass_ holds the
    // previous step's value to find that edge.
    if (wasPass_ && !p->isPass) split();
    wasPass_ = p->isPass;
  }
}

void TimeTrial::moveGhost() {
  // Turns the clock into a sample position as a fraction: clock 12 gives 2.4, a pose 40% of the
  // way from sample 2 to sample 3.
  if (ghost_) ghostTrack_.place(ghost_->transform(), static_cast<float>(clock_) / kGhostEvery);
  if (recordGhost_) recordTrack_.place(recordGhost_->transform(), static_cast<float>(clock_) / kGhostEvery);
}

// Splits are matched with the best run's by index. Both clocks are widened to signed 64 bits
// before the subtraction, because 100 - 103 in uint32_t would wrap instead of giving -3.
void TimeTrial::split() {
  splits_.push_back(clock_);
  const size_t i = splits_.size() - 1;
  std::string text = "Split " + std::to_string(splits_.size()) + "  " + formatTime(clock_);
  if (i < ghostTrack_.splits.size())
    text += "  " + formatDelta(static_cast<int64_t>(clock_) - static_cast<int64_t>(ghostTrack_.splits[i]));
  showFlash(text);
}

// A new message replaces the one on screen and restarts its time; update() hides it when flashFor_
// runs out.
void TimeTrial::showFlash(const std::string& text) {
  if (!splitText_) return;
  splitText_->setText(text);
  splitText_->gameObject().setActive(true);
  flashFor_ = kFlashSeconds;
}

// Reached from fixedUpdate() or from complete(), whichever comes first; finished_ then stops all
// further steps, so the time, path and splits stay as they are here.
void TimeTrial::finish() {
  finished_ = true;
  finishSteps_ = clock_;
  // The bike stops on the line: held where it finished, under the results.
  if (auto* rb = bike_obj_ ? bike_obj_->getComponent<Rigidbody>() : nullptr) {
    rb->setVelocity(glm::vec3(0.0f));
    rb->setAngularVelocity(glm::vec3(0.0f));
    rb->setKinematic(true);
  }
  // The closing pose ends the path at the finish. It also guarantees at least one sample, even
  // without a bike, since GhostTrack::decode() refuses a file with none.
  path_.add(bike_obj_ ? bike_obj_->transform() : transform());
  // The finish is stored as the last split. The delta below and the "Finish" label in complete()
  // both count on that order.
  splits_.push_back(clock_);
  const uint32_t h = hundredths(clock_);
  // Compared in hundredths, the unit of the stored best, so an equal time is no new best: 8345
  // against 8345 keeps the old run.
  newBest_ = bestHundredths_ == 0 || static_cast<int>(h) < bestHundredths_;
  std::string text = "Finish  " + formatTime(clock_);
  if (!ghostTrack_.splits.empty())
    text +=
        "  " + formatDelta(static_cast<int64_t>(clock_) - static_cast<int64_t>(ghostTrack_.splits.back()));
  showFlash(text);
  if (playback) return;
  Analytics::LogEvent("TimeTrial", "Finish", static_cast<float>(level_));
  // The time and the ghost file are replaced only together with a better run, so the ghost drawn
  // next time belongs to the best shown.
  if (newBest_) {
    Prefs::setInt(bestKey(level_, bike_), static_cast<int>(h));
    Prefs::save();
    path_.splits = splits_;
    path_.save(ghostPath(level_, bike_));
    Analytics::LogEvent("TimeTrial", "NewBest", static_cast<float>(level_));
  }
}

// May be called again: the results are redrawn, but completed_ lets the run reach the leaderboard
// only once. A watched replay is not handed over at all.
void TimeTrial::complete() {
  if (!finished_) finish();
  const bool first = !completed_;
  completed_ = true;
  if (first && !playback)
    if (Leaderboard* lb = Leaderboard::get()) lb->runCompleted(level_, bike_, finishSteps_);
  if (!panel_) return;
  if (board_ && board_->show(level_, bike_))
    if (auto* r = panel_->getComponent<RectLayout>()) r->anchor.x = 0.36f;  // the board beside it
  timeText_->setText("Time  " + formatTime(finishSteps_));
  // The best is stored in hundredths while formatTime() takes steps, so it is converted back. With
  // a step of 0.02 s, for example, 8346 hundredths become 4173 steps and read "1:23.46".
  if (newBest_)
    bestText_->setText("New best!");
  else
    bestText_->setText("Best  " + formatTime(static_cast<uint32_t>(
                                      std::lround(bestHundredths_ / (Time::kFixedDeltaTime * 100.0)))));
  std::string list;
  for (size_t i = 0; i < splits_.size(); ++i) {
    list += (i + 1 == splits_.size() ? "Finish " : "Split " + std::to_string(i + 1) + " ") +
            formatTime(splits_[i]);
    if (i < ghostTrack_.splits.size())
      list +=
          "  " + formatDelta(static_cast<int64_t>(splits_[i]) - static_cast<int64_t>(ghostTrack_.splits[i]));
    list += "\n";
  }
  splitsText_->setText(list);
  clockText_->gameObject().setActive(false);
  // The results replace the riding display, as the story's boxes do: its readouts (the lap
  // counter under the panel's corner when the board moves it aside, the minimap under the board)
  // would show through.
  if (gpm) gpm->setHudShown(false);
  panel_->setActive(true);
}

void TimeTrial::update() {
  // failLogged_ makes this a one-time reaction to the fail panel, although update() keeps seeing
  // it open.
  if (!failLogged_ && gpm && gpm->levelFailPanel && gpm->levelFailPanel->activeSelf()) {
    failLogged_ = true;
    // A rewarded skip would count the level as won in the campaign: not offered in a trial.
    std::vector<Button*> buttons;
    gpm->levelFailPanel->getComponentsInChildren(buttons);
    for (Button* b : buttons)
      for (const Binding& call : b->onClick)
        if (call.op.find("Rewarded") != std::string::npos) b->gameObject().setActive(false);
    if (!playback) Analytics::LogEvent("TimeTrial", "Fail", static_cast<float>(level_));
  }
  if (clockText_ && !finished_) {
    shown_ = formatTime(clock_);
    if (clockText_->getText() != shown_) clockText_->text = shown_;  // untraced: it changes every step
  }
  // Counts down in frame time and hides the text once, on the frame that crosses zero.
  if (flashFor_ > 0) {
    flashFor_ -= static_cast<float>(Time::deltaTime());
    if (flashFor_ <= 0 && splitText_) splitText_->gameObject().setActive(false);
  }
}

// Builds everything up front and hides what is not needed yet, so showFlash() and complete() only
// fill in texts. Without an active scene the pointers stay null, which the callers test before
// use.
void TimeTrial::buildUi() {
  Engine* e = Engine::current();
  Scene* s = e ? e->activeScene() : nullptr;
  if (!s) return;
  GameObject& canvas = s->createObject("timeTrialCanvas");
  canvas.addComponent<Canvas>().sortOrder = 5;
  clockText_ = &addPanelText(*s, &canvas, "ttClock", {0.5f, 0.14f}, {360, 50}, 40, formatTime(0));
  splitText_ = &addPanelText(*s, &canvas, "ttSplit", {0.5f, 0.22f}, {700, 44}, 32);
  splitText_->color = {1.0f, 0.9f, 0.3f, 1.0f};
  splitText_->gameObject().setActive(false);

  GameObject& panel = s->createObject("timeTrialPanel", &canvas);
  auto& pr = panel.addComponent<RectLayout>();
  pr.size = {620, 520};
  panel.addComponent<UIImage>().color = {0.05f, 0.07f, 0.12f, 0.92f};
  addPanelText(*s, &panel, "ttTitle", {0.5f, 0.1f}, {560, 50}, 40, "Time Trial");
  timeText_ = &addPanelText(*s, &panel, "ttTime", {0.5f, 0.22f}, {560, 44}, 34);
  bestText_ = &addPanelText(*s, &panel, "ttBest", {0.5f, 0.32f}, {560, 44}, 30);
  bestText_->color = {1.0f, 0.85f, 0.2f, 1.0f};
  splitsText_ = &addPanelText(*s, &panel, "ttSplits", {0.5f, 0.52f}, {560, 150}, 24);
  // Each button calls back by name: `op` must match an operation registered for TimeTrial at the
  // end of the code.
  auto button = [&](const char* name, const char* label, float x, const char* op) {
    GameObject& b = s->createObject(name, &panel);
    auto& r = b.addComponent<RectLayout>();
    r.anchor = {x, 0.86f};
    r.size = {180, 60};
    b.addComponent<UIImage>().color = {0.1f, 0.5f, 0.2f, 1.0f};
    b.addComponent<Button>().onClick.push_back(Binding{&gameObject(), "TimeTrial", op, {}});
    addPanelText(*s, &b, (std::string(name) + "Label").c_str(), {0.5f, 0.5f}, {180, 60}, 24, label);
  };
  button("watchReplayBtn", "Watch replay", 0.18f, "watchReplay");
  button("ttRetryBtn", "Retry", 0.5f, "retry");
  button("ttLevelsBtn", "Levels", 0.82f, "toLevels");
  panel_ = &panel;
  panel.setActive(false);
  // Only while sharing: a trial without it builds exactly what it always did.
  if (Leaderboard* lb = Leaderboard::get(); lb && lb->active() && !playback) {
    // The board goes on the canvas and not inside the results panel, so it has its own place when
    // complete() moves that panel aside.
    board_ = &canvas.addComponent<TimeTrialBoard>();
    board_->build(canvas);
  }
}

void TimeTrial::watchReplay() {
  if (watchLastRun) watchLastRun();
}

// Sets the time scale back to 1 first, so the reloaded level runs at normal speed whatever scale
// was in force.
void TimeTrial::retry() {
  Time::setTimeScale(1);
  if (Engine* e = Engine::current()) e->loadScene("GamePlay");
}

void TimeTrial::toLevels() {
  Time::setTimeScale(1);
  if (Engine* e = Engine::current()) e->loadScene("LevelSelection");
}

}  // namespace tc

using namespace tc;
// These names are looked up as strings by the bindings made in buildUi(); renaming one means
// changing both places.
TC_REGISTER_COMPONENT(TimeTrial, {
  c.field("gpm", &TimeTrial::gpm);
  c.op("watchReplay", &TimeTrial::watchReplay)
      .op("retry", &TimeTrial::retry)
      .op("toLevels", &TimeTrial::toLevels)
      .op("complete", &TimeTrial::complete);
})

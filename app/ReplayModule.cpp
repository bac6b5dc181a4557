// Replays. Every level run is recorded: the random state and fixed-step phase it started with,
// level, rider and mode, the stored progress that decides whether the story can be skipped, the
// controls the player's bike consumed in each riding step, the buttons pressed, the back keys
// and resets that reached the level in each frame, and the frames in which a full-screen ad held
// the world, with the result the run reached. Runs go to the data folder's "replays" (see
// ReplayArchive).
//
// `--replay FILE` rides a file again in a window or headless; `--verify-replay FILE` rides it
// headless and ends with 0 when it reaches the recorded result at the same step with the bike in
// the same pose, 1 when not: also when the run leaves its level, ends before its result, or
// outlasts its recording (plus a short margin) or the level's time limit. Playback takes the recorded
// controls in place of the player's, so the same simulation is driven again, and it stores nothing.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/AppModule.h"
#include "app/GameApp.h"
#include "app/ReplayArchive.h"
#include "app/ReplayClock.h"
#include "app/ReplayOptions.h"
#include "app/ReplayPresser.h"
#include "game/play/GamePlayManager.h"
#include "game/play/TimeTrial.h"
#include "game/state/GameConstants.h"
#include "game/state/ReplayFile.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/BikeReset.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace fs = std::filesystem;

namespace {

/// Seconds a bounded playback rides on past the recorded end before it gives up waiting for the
/// result.
constexpr double kVerifyGrace = 2.0;

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

std::string seconds(uint32_t steps) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(steps) * Time::kFixedDeltaTime);
  return buf;
}

}  // namespace

class ReplayModule : public AppModule {
 public:
  int order() const override { return 60; }

  bool install(AppContext& ctx, std::string& error) override {
    ctx_ = &ctx;
    engine_ = &ctx.engine;
    archive_.setDir(ctx.options.dataDir + "/replays");
    TimeTrial::replayDir = archive_.dir();
    contentDir_ = findContentDir(ctx.options.contentDir);
    tempDir_ = ctx.options.replayTempDir;
    const std::string& file =
        ctx.options.verifyReplay.empty() ? ctx.options.replay : ctx.options.verifyReplay;
    if (!file.empty()) {
      verify_ = !ctx.options.verifyReplay.empty();
      auto refuse = [&](const char* code) {
        if (!verify_) return false;
        VerifyReport r = std::string(code) == "damaged" ? VerifyReport{} : verifyReportOf(play_);
        r.code = code;
        r.why = error;
        reportVerification(r);
        return false;
      };
      if (!play_.load(file, error)) return refuse("damaged");
      if (const std::string why = play_.simulationMismatch(); !why.empty()) {
        error = file + ": " + why;
        return refuse("other_version");
      }
      if (play_.contentHash != hash()) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      ": a foreign replay, recorded on other game content (%016" PRIx64
                      ", this build %016" PRIx64 ")",
                      play_.contentHash, hash());
        error = file + buf;
        return refuse("other_content");
      }
      // The ghost is the trial's own: it records the run's path as a player's run does (into the
      // data folder's replays, a throwaway one unless --data-dir was given).
      ghostWanted_ = verify_ && !VerifyOutputs::ghost.empty() && play_.mode == ReplayRun::Mode::TimeTrial;
      // Played back headless, the run ends where the recording did; a window stays open.
      endAtLastFrame_ = !verify_ && ctx.options.headless;
      headlessPlayback_ = endAtLastFrame_;
      file_ = file;
      pending_ = true;
      TimeTrial::enabled = play_.mode == ReplayRun::Mode::TimeTrial;
      // Silently: the recorded run found these stored, it did not write them.
      auto onSet = std::move(ctx.store.onSet);
      ctx.store.onSet = nullptr;
      if (play_.tutorialSeen) ctx.store.setInt(GameConstants::tutorial, 1);
      if (play_.unlockedLevels) ctx.store.setInt(GameConstants::unlockedLevels, play_.unlockedLevels);
      if (play_.storySeen) ctx.store.setInt(GamePlayManager::storySeenKey(play_.level), 1);
      ctx.store.onSet = std::move(onSet);
    }
    if (!verify_) {
      clock_.install(ctx, [this] { return playing_; });
      if (!file.empty() && !ctx.options.headless)
        std::cout << "Replay: P pauses, F toggles 4x speed" << std::endl;
    }
    auto previous = std::move(engine_->onSceneActivated);
    engine_->onSceneActivated = [this, previous](Scene& s) {
      if (previous) previous(s);
      sceneActivated(s);
    };
    BikeController::controlHook = [this](BikeController&, float& th, float& st) { controls(th, st); };
    BikeReset::askHook = [this](bool asked) { return resetAsked(asked); };
    auto held = std::move(engine_->holdWorld);
    engine_->holdWorld = [this, held] { return holdWorld(held); };
    ctx.scenarioHooks.acting = [this](const ScenarioRunner::Action& a) {
      if (!recording_ || resultKnown_) return;
      std::string press(1, ReplayRun::kActionMark);
      press += a.verb;
      for (const std::string& w : a.args) press += " " + w;
      if (ReplayRun::validPress(press))
        rec_.presses.push_back({frameStarted(), 0, press});
      else
        std::cerr << "Replay: the action '" << a.text << "' cannot be recorded; the replay will differ\n";
    };
    Button::pressObserver = [this](Button& b) {
      if (recording_ && !resultKnown_)
        rec_.presses.push_back(
            {frameStarted(), Time::inFixedStep() ? allSteps_ + 1 : 0, b.gameObject().name()});
    };
    engine_->addHook(FramePhase::Input, [this] { preFrame(); });
    // By drawing time the window has routed the back key: what is left of it reached the level
    // (a full-screen ad or a panel's control took the rest, and a control's press is kept).
    engine_->addHook(FramePhase::Render, [this] {
      if (recording_ && !resultKnown_ && !engine_->worldHeld() && startFrame_ >= 0 &&
          ctx_->input.backPressed())
        rec_.presses.push_back({frameInRun(), 0, ""});
    });
    engine_->addHook(FramePhase::FixedStep, [this] {
      if (!recording_ && !playing_) return;
      ++allSteps_;
      if (!finishSeen_) ++steps_;
    });
    ctx.engine.addHook(FramePhase::AfterFrame, [this] { afterFrame(); });
    // A verification that ends (a quit) before it judged has not reproduced anything.
    ctx.engine.addHook(FramePhase::Quitting, [this] {
      if (verify_ && !judged_) stopPlayback("the game quit before the run reached its result");
    });
    TimeTrial::watchLastRun = [this] { watchLastRun(); };
    return true;
  }

  void shutdown() override {
    finishRun();
    BikeController::controlHook = nullptr;
    BikeReset::askHook = nullptr;
    Button::pressObserver = nullptr;
    TimeTrial::watchLastRun = nullptr;
    TimeTrial::playback = false;
    TimeTrial::enabled = false;
    if (!tempDir_.empty()) {
      std::error_code ec;
      fs::remove_all(tempDir_, ec);
    }
  }

 private:
  uint64_t hash() {
    if (!hash_) hash_ = contentHash(contentDir_);
    return hash_;
  }

  /// The frame in the run, its first frame starting the count.
  uint32_t frameStarted() {
    if (startFrame_ < 0) startFrame_ = static_cast<int64_t>(engine_->frame());
    return frameInRun();
  }
  uint32_t frameInRun() const {
    return static_cast<uint32_t>(static_cast<int64_t>(engine_->frame()) - startFrame_);
  }

  void sceneActivated(Scene& s) {
    if (bounded() && started_) {
      // The recorded run stayed in its level up to its result; a playback that left it (a menu,
      // a restart) rides something else.
      stopPlayback("the run left its level for scene '" + s.name() + "'");
      return;
    }
    finishRun();
    if (s.name() != "GamePlay") {
      if (s.name() == "MainMenu") TimeTrial::enabled = false;
      return;
    }
    gpm_ = nullptr;
    startFrame_ = -1;
    steps_ = allSteps_ = 0;
    index_ = 0;
    press_ = hold_ = 0;
    finishSeen_ = resultKnown_ = ttBest_ = false;
    savedSeq_ = -1;
    rec_ = ReplayRun{};
    if (pending_) {
      pending_ = false;
      playing_ = true;
      started_ = bounded();
      TimeTrial::playback = !ghostWanted_;
      if (ghostWanted_) {
        std::error_code ec;
        fs::create_directories(archive_.dir(), ec);
      }
      Random::setState(play_.randomState);
      engine_->setFixedAccumulator(play_.fixedAccumulator);
    } else {
      recording_ = true;
      TimeTrial::playback = false;
      rec_.contentHash = hash();
      rec_.randomState = Random::state();
      rec_.fixedAccumulator = engine_->fixedAccumulator();
      rec_.level = static_cast<uint8_t>(std::clamp(GameConstants::activeLevel, 1, 20));
      rec_.rider = static_cast<uint8_t>(std::clamp(GameConstants::activeCharacter, 1, 9));
      rec_.mode = TimeTrial::enabled ? ReplayRun::Mode::TimeTrial : ReplayRun::Mode::Campaign;
      rec_.tutorialSeen = ctx_->store.getInt(GameConstants::tutorial) == 1;
      rec_.unlockedLevels =
          static_cast<uint8_t>(std::clamp(ctx_->store.getInt(GameConstants::unlockedLevels), 0, 255));
      rec_.storySeen = ctx_->store.getInt(GamePlayManager::storySeenKey(rec_.level)) == 1;
    }
    if (TimeTrial::enabled) s.createObject("timeTrial").addComponent<TimeTrial>();
    if (playing_)
      s.createObject("replayPresser").addComponent<ReplayPresser>().onFixedStep = [this] { pressDue(); };
  }

  /// Presses the buttons due now: those of the frame before its fixed steps, or (inside a fixed
  /// step) those of that step. Presses after the result (leaving, watching again) are not made.
  void pressDue() {
    const uint32_t f = frameInRun();
    const uint32_t step = Time::inFixedStep() ? allSteps_ + 1 : 0;
    for (size_t i = press_; i < play_.presses.size() && play_.presses[i].frame <= f; ++i) {
      ReplayRun::Press& p = play_.presses[i];
      // A reset is asked for by the bike's own update (resetAsked).
      if (resultKnown_ || p.frame != f || p.step != step || p.done || p.name == ReplayRun::kResetPress)
        continue;
      p.done = true;
      if (p.name.empty()) {
        ctx_->input.injectBackKey();
      } else if (std::vector<std::string> words; ReplayRun::actionWords(p.name, words)) {
        // A scenario's call or warp, run as the scenario ran it, from its checked words.
        ScenarioRunner once;
        once.hooks = ctx_->scenarioHooks;
        once.hooks.acting = nullptr;
        std::string why;
        if (!once.runRecorded(*engine_, words, why)) std::cerr << "Replay: " << p.name << ": " << why << '\n';
      } else if (GameObject* o = engine_->find(p.name)) {
        if (auto* b = o->getComponent<Button>()) b->press();
      }
    }
    while (press_ < play_.presses.size() && (play_.presses[press_].frame < f || play_.presses[press_].done))
      ++press_;
  }

  /// Whether this frame holds the world. A recording keeps the held frames; a playback holds
  /// exactly those and never shows the ads of its own session over the recorded run.
  bool holdWorld(const std::function<bool()>& live) {
    const bool up = live && live();
    if (playing_) {
      if (up) closeAds();
      const uint32_t f = frameStarted();
      while (hold_ < play_.holds.size() && play_.holds[hold_].frame + play_.holds[hold_].frames <= f) ++hold_;
      return hold_ < play_.holds.size() && play_.holds[hold_].frame <= f;
    }
    if (recording_ && !resultKnown_ && up) {
      const uint32_t f = frameStarted();
      if (!rec_.holds.empty() && rec_.holds.back().frame + rec_.holds.back().frames == f)
        ++rec_.holds.back().frames;
      else
        rec_.holds.push_back({f, 1});
    }
    return up;
  }

  static void closeAds() {
    if (auto* one = sdk::AdNetworkOne::current()) one->closeCurrentAd();
    if (auto* two = sdk::AdNetworkTwo::current()) two->closeCurrentAd();
  }

  bool resetAsked(bool asked) {
    if (playing_) {
      const uint32_t f = frameInRun();
      for (size_t i = press_; i < play_.presses.size() && play_.presses[i].frame <= f; ++i)
        if (play_.presses[i].frame == f && play_.presses[i].name == ReplayRun::kResetPress)
          return !resultKnown_;
      return false;
    }
    if (recording_ && !resultKnown_ && asked)
      rec_.presses.push_back({frameStarted(), 0, ReplayRun::kResetPress});
    return asked;
  }

  void controls(float& th, float& st) {
    if (playing_) {
      const bool have = index_ < play_.throttle.size();
      th = have ? ReplayRun::control(play_.throttle[index_]) : 0.0f;
      st = have ? ReplayRun::control(play_.steer[index_]) : 0.0f;
      ++index_;
    } else if (recording_) {
      const int8_t qt = ReplayRun::quantize(th), qs = ReplayRun::quantize(st);
      th = ReplayRun::control(qt);
      st = ReplayRun::control(qs);
      rec_.throttle.push_back(qt);
      rec_.steer.push_back(qs);
    }
  }

  void preFrame() {
    if (!recording_ && !playing_) return;
    frameStarted();
    if (playing_) pressDue();
  }

  static uint64_t pose(const GameObject* bike) {
    if (!bike) return 0;
    const glm::vec3 p = bike->transform().position();
    const glm::quat q = bike->transform().rotation();
    const float v[7] = {p.x, p.y, p.z, q.w, q.x, q.y, q.z};
    return fnv(0xCBF29CE484222325ull, v, sizeof v);
  }

  void afterFrame() {
    if ((!recording_ && !playing_) || startFrame_ < 0) return;
    const uint32_t f = frameInRun();
    if (!resultKnown_) {
      if (!gpm_) gpm_ = engine_->findObjectOfType<GamePlayManager>();
      const bool failed = gpm_ && gpm_->levelFailPanel && gpm_->levelFailPanel->activeSelf();
      const TimeTrial* tt = TimeTrial::current();
      const bool complete = (gpm_ && gpm_->levelCompletePanel && gpm_->levelCompletePanel->activeSelf()) ||
                            (tt && tt->completed());
      // Until the finish the pose is the one of the run's last frame: an unfinished run is
      // judged by where its bike got to.
      if (!finishSeen_) rec_.finalPose = pose(gpm_ ? gpm_->player.get() : nullptr);
      if (!finishSeen_ && (GameConstants::isLevelComplete || failed || complete)) {
        finishSeen_ = true;
        rec_.resultStep = steps_;
        rec_.finalPose = pose(gpm_ ? gpm_->player.get() : nullptr);
      }
      if (failed || complete) {
        resultKnown_ = true;
        rec_.result = complete ? ReplayRun::Result::Complete : ReplayRun::Result::Failed;
        if (tt) {
          rec_.clockSteps = tt->clockSteps();
          rec_.splits = tt->splits();
          ttBest_ = tt->newBest();
        }
      }
    }
    rec_.frames = f + 1;
    if (recording_ && resultKnown_ && savedSeq_ < 0 && rec_.mode == ReplayRun::Mode::TimeTrial &&
        rec_.result == ReplayRun::Result::Complete)
      saveAtResult();
    if (!playing_ || !bounded()) return;
    if (endAtLastFrame_ && f + 1 >= play_.frames) {
      endAtLastFrame_ = false;
      ctx_->finish(0, std::string("replay ended: ") + ReplayRun::resultName(rec_.result));
      return;
    }
    const bool unfinished = play_.result == ReplayRun::Result::Unfinished;
    const uint64_t grace = static_cast<uint64_t>(kVerifyGrace / ctx_->options.dt);
    const bool pastEnd = unfinished ? f + 1 >= play_.frames : f + 1 >= uint64_t{play_.frames} + grace;
    const bool pastLimit = f + 1 >= limitFrames();
    if (verify_ && (resultKnown_ || pastEnd)) return judge();
    if (pastLimit || (pastEnd && !unfinished)) {
      endAtLastFrame_ = false;
      stopPlayback(pastLimit ? "the run outlasts its level's time limit" : "the run outlasts its recording");
    }
  }

  /// A playback that ends the program (headless or verifying), as opposed to watching in a window.
  bool bounded() const { return verify_ || endAtLastFrame_ || headlessPlayback_; }

  /// Frames a level run may last: the level's time limit and an allowance.
  uint64_t limitFrames() const {
    const double seconds = replayLevelSeconds(play_.level);
    return static_cast<uint64_t>(seconds / ctx_->options.dt);
  }

  /// Ends a bounded playback that cannot reach its result: exit 1 with the reason.
  void stopPlayback(const std::string& why) {
    playing_ = false;
    judged_ = true;
    char where[64];
    std::snprintf(where, sizeof where, " (level %d, rider %d)", play_.level, play_.rider);
    if (verify_) reportRide(play_, rec_, false, why, false);
    ctx_->finish(1, file_ + ": replay does not reproduce its run: " + why + where);
  }

  void judge() {
    playing_ = false;
    judged_ = true;
    const bool same = rec_.result == play_.result && rec_.resultStep == play_.resultStep &&
                      rec_.clockSteps == play_.clockSteps && rec_.finalPose == play_.finalPose;
    auto describe = [](const ReplayRun& r) {
      std::string s = ReplayRun::resultName(r.result);
      if (r.result != ReplayRun::Result::Unfinished) s += " at " + seconds(r.resultStep);
      if (r.clockSteps) s += ", time-trial clock " + seconds(r.clockSteps);
      return s;
    };
    char where[64];
    std::snprintf(where, sizeof where, " (level %d, rider %d)", play_.level, play_.rider);
    std::string also;
    if (rec_.result == play_.result && rec_.resultStep == play_.resultStep &&
        rec_.finalPose != play_.finalPose)
      also = ", the bike ends in another place";
    reportRide(play_, rec_, same,
               same ? "" : "ridden again to " + describe(rec_) + also + ", recorded " + describe(play_),
               ghostWanted_);
    if (same) {
      ctx_->finish(0, "replay verified: " + describe(rec_) + where);
    } else {
      ctx_->finish(1, file_ + ": replay does not reproduce its run: recorded " + describe(play_) +
                          ", ridden again " + describe(rec_) + also + where);
    }
  }

  void watchLastRun() {
    finishRun();
    if (last_.throttle.empty() && last_.presses.empty()) return;
    play_ = last_;
    pending_ = true;
    GameConstants::activeLevel = play_.level;
    GameConstants::activeCharacter = play_.rider;
    Time::setTimeScale(1);
    engine_->loadScene("GamePlay");
  }

  /// A completed time trial is written as soon as its result is known (it rides again to that
  /// result), so the leaderboard can send it while its complete panel is up; the run's end
  /// writes the whole recording over the same file.
  void saveAtResult() {
    savedSeq_ = archive_.nextSequence();
    archive_.saveRun(rec_, savedSeq_);
  }

  /// Ends the run under way: a recording is saved, a playback stops.
  void finishRun() {
    playing_ = false;
    if (!recording_) return;
    recording_ = false;
    if (startFrame_ < 0) return;  // not a single frame ridden
    last_ = rec_;
    const int seq = savedSeq_ >= 0 ? savedSeq_ : archive_.nextSequence();
    savedSeq_ = -1;
    archive_.saveRun(rec_, seq);
    archive_.prune();
    archive_.keepBest(rec_, ttBest_);
  }

  AppContext* ctx_ = nullptr;
  Engine* engine_ = nullptr;
  ReplayArchive archive_;
  std::string contentDir_, tempDir_, file_;
  uint64_t hash_ = 0;
  ReplayClock clock_;
  bool verify_ = false, endAtLastFrame_ = false, pending_ = false, playing_ = false, recording_ = false;
  bool finishSeen_ = false, resultKnown_ = false, ttBest_ = false;
  int savedSeq_ = -1;              ///< the run file a completed time trial was written to at its result
  bool headlessPlayback_ = false;  ///< --replay headless: the run ends the program
  bool started_ = false;           ///< a bounded playback's level is under way
  bool judged_ = false;            ///< a verification gave its verdict
  bool ghostWanted_ = false;       ///< --ghost-out: the trial stores its path as a run would
  int64_t startFrame_ = -1;
  uint32_t steps_ = 0;     ///< fixed steps up to the finish
  uint32_t allSteps_ = 0;  ///< fixed steps of the run so far
  size_t index_ = 0, press_ = 0, hold_ = 0;
  Ref<GamePlayManager> gpm_;
  ReplayRun rec_, play_, last_;
};

}  // namespace tc

using tc::ReplayModule;
TC_REGISTER_APP_MODULE(ReplayModule)

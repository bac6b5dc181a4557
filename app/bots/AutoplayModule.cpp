// `--autoplay`: a bot that plays the whole campaign from the splash screen, as a player would:
// accepts the consent panel, opens the level selection, picks the highest open level, lets the
// autopilot tap through the story and ride, and moves on to the next level until level 20
// is complete; then it quits. It prints one line per level (time used, lead over the best
// rival, time left) and ends the run with status 1 when a level is not won. With
// `--campaigns N` it opens level 1 again after level 20 and goes round N times in all (a soak
// run), printing the resident memory after each campaign. With `--demo` the lines are for a
// person instead: "Level 3 Ring Road: won, 1st, 58.2 s, next rival 6.1 s behind", with the level
// being played on a progress line (on a terminal) and a closing summary.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/AppModule.h"
#include "app/GameApp.h"
#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "game/world/Timer.h"
#include "game/world/levelgen/LevelData.h"
#include "platform/app/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tc {

class AutoplayModule : public AppModule {
 public:
  int order() const override { return 200; }
  bool install(AppContext& ctx, std::string&) override {
    if (!ctx.options.autoplay) return true;
    if (!ctx.scenarioHooks.autopilot) return true;  // the app reports --autoplay as unavailable
    ctx_ = &ctx;
    if (ctx.options.demo) {
      demo_ = true;
      started_ = std::chrono::steady_clock::now();
      terminal_ = isatty(STDOUT_FILENO) != 0;
      const std::string content = findContentDir(ctx.options.contentDir);
      for (int n = 1; n <= 20; ++n)
        if (auto d = LevelData::load(content, n)) names_[static_cast<size_t>(n - 1)] = d->name;
      std::printf("The bot plays the campaign, all 20 levels, as fast as the machine runs it.\n");
      std::fflush(stdout);
    }
    ctx.engine.addHook(FramePhase::AfterFrame, [this] { tick(); });
    return true;
  }

 private:
  struct LevelRun {
    int level = 0;
    double enteredAt = 0;    ///< loop time the scene became active
    double limit = -1;       ///< the timer's limit, seconds
    double finishedAt = -1;  ///< game time the player finished / the level completed
    float timeLeft = -1;     ///< timer when the level was decided
    double rivalGap = -1;    ///< first rival behind the player, seconds
    size_t finishersAtPlayer = 0;
    bool reported = false;
    double decidedAt = -1;  ///< loop time the complete panel appeared
  };

  Engine& engine() { return ctx_->engine; }

  static bool active(GameObject* o) { return o && o->activeInHierarchy(); }

  Component* comp(const char* cls) { return engine().findComponentByClass(cls); }

  void call(const char* cls, const char* op, const Value& arg = {}) {
    if (Component* c = comp(cls)) c->callOperation(op, arg);
  }

  void tick() {
    Scene* s = engine().activeScene();
    if (!s) return;
    double now = Time::loopTime();
    if (s != scene_) {
      scene_ = s;
      sceneSince_ = now;
      acted_ = false;
      timer_ = nullptr;
      if (s->name() == "GamePlay") {
        run_ = LevelRun{};
        run_.level = GameConstants::activeLevel;
        run_.enteredAt = now;
        ctx_->scenarioHooks.autopilot(true);
        if (demo_ && terminal_) {
          std::printf("\r\033[K  playing level %d of 20: %s ...", run_.level, levelName(run_.level).c_str());
          std::fflush(stdout);
        }
      }
    }
    const std::string& name = s->name();
    if (name == "MainMenu") return mainMenu(now);
    if (name == "LevelSelection") return levelSelection(now);
    if (name == "GamePlay") return gamePlay(now);
    // Any other screen (rider selection, intro...): back to the main menu after a moment.
    if (name != "Splash" && !acted_ && now - sceneSince_ > 1.0) {
      acted_ = true;
      engine().loadScene("MainMenu");
    }
  }

  void mainMenu(double now) {
    if (now - sceneSince_ < 0.5 || acted_) return;
    if (GameObject* p = engine().find("privacyPanel"); active(p)) call("PrivacyPolicy", "acceptPolicy");
    acted_ = true;
    call("MainMenu", "toLevelSelection");
  }

  void levelSelection(double now) {
    if (now - sceneSince_ < 0.5 || acted_) return;
    acted_ = true;
    int open = std::clamp(Prefs::getInt(GameConstants::unlockedLevels, 1), 1, 20);
    call("LevelSelection", "selectLevel", Value{open});
  }

  void gamePlay(double now) {
    auto* gpm = engine().findObjectOfType<GamePlayManager>();
    // Until the manager has started, isLevelComplete may still hold the previous run's value.
    if (!gpm || !gpm->started() || run_.reported) return;
    // Looked up until found (a story race's timer wakes with the hand-over), then kept.
    if (!timer_) timer_ = engine().findObjectOfType<Timer>();
    Timer* timer = timer_.get();
    if (timer && timer->started() && !timer->stop) run_.limit = std::max<double>(run_.limit, timer->timeLeft);
    // The story is tapped through by the autopilot itself.
    if (GameConstants::isLevelComplete && run_.finishedAt < 0) {
      run_.finishedAt = Time::time();
      run_.finishersAtPlayer = gpm->posOrder.size();
      if (timer) run_.timeLeft = timer->timeLeft;
    }
    if (run_.finishedAt >= 0 && run_.rivalGap < 0 && gpm->posOrder.size() > run_.finishersAtPlayer)
      run_.rivalGap = Time::time() - run_.finishedAt;
    if (active(gpm->levelFailPanel.get())) return report(false, now);
    if (active(gpm->levelCompletePanel.get())) {
      if (run_.decidedAt < 0) run_.decidedAt = now;
      // Give the rivals a while to cross the line, for the gap figure.
      bool race = !gpm->posOrder.empty();
      if (race && run_.rivalGap < 0 && now - run_.decidedAt < 20.0) return;
      report(true, now);
    }
  }

  std::string levelName(int n) const {
    return n >= 1 && n <= 20 && !names_[static_cast<size_t>(n - 1)].empty()
               ? names_[static_cast<size_t>(n - 1)]
               : "level " + std::to_string(n);
  }

  static std::string place(size_t p) {
    const char* suffix = p % 100 >= 11 && p % 100 <= 13 ? "th"
                         : p % 10 == 1                  ? "st"
                         : p % 10 == 2                  ? "nd"
                         : p % 10 == 3                  ? "rd"
                                                        : "th";
    return std::to_string(p) + suffix;
  }

  /// "Level 3 Ring Road: won, 1st, 58.2 s, next rival 6.1 s behind".
  void demoLine(bool won, bool race, double used) {
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    line << "Level " << run_.level << " " << levelName(run_.level) << ": " << (won ? "won" : "lost");
    if (race) line << ", " << place(won ? 1 : std::max<size_t>(run_.finishersAtPlayer, 2));
    if (used >= 0) line << ", " << used << " s";
    if (race && won) {
      if (run_.rivalGap >= 0)
        line << ", next rival " << run_.rivalGap << " s behind";
      else
        line << ", no rival within 20 s";
    }
    if (!race && run_.timeLeft >= 0) line << ", " << run_.timeLeft << " s to spare";
    std::printf("%s%s\n", terminal_ ? "\r\033[K" : "", line.str().c_str());
    std::fflush(stdout);
  }

  void report(bool won, double now) {
    run_.reported = true;
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    bool race = !engine().findObjectOfType<GamePlayManager>()->posOrder.empty();
    double used = run_.limit >= 0 && run_.timeLeft >= 0 ? run_.limit - run_.timeLeft : -1;
    line << "autoplay: level " << run_.level << (race ? " race " : " ride ") << (won ? "won" : "LOST");
    if (used >= 0) line << " time " << used << " s";
    if (race) {
      if (run_.rivalGap >= 0)
        line << " lead " << run_.rivalGap << " s";
      else
        line << " lead >20 s";
    }
    if (run_.timeLeft >= 0) line << " left " << run_.timeLeft << " s of " << run_.limit;
    line << " (loop " << now << " s)";
    if (demo_) {
      demoLine(won, race, used);
    } else {
      std::printf("%s\n", line.str().c_str());
      std::fflush(stdout);
    }
    if (!won) {
      ctx_->finish(1, "autoplay: level " + std::to_string(run_.level) + " was not won");
      return;
    }
    if (run_.level >= 20) {
      ++campaignsDone_;
      if (ctx_->options.campaigns > 1)
        std::printf("autoplay: campaign %d of %d complete, resident %.1f MB\n", campaignsDone_,
                    ctx_->options.campaigns, residentMegabytes());
      if (campaignsDone_ < ctx_->options.campaigns) {
        // Round again from level 1, through the main menu (level 20 has no next level).
        Prefs::setInt(GameConstants::unlockedLevels, 1);
        call("GamePlayManager", "toMainMenu");
        return;
      }
      if (demo_)
        std::printf("All 20 levels won: %.0f minutes of play, run here in %.0f s.\n", Time::time() / 60.0,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
      else
        std::printf("autoplay: campaign complete, game time %.1f s in %.1f s of loop time\n", Time::time(),
                    now);
      Application::quit();
      return;
    }
    call("GamePlayManager", "gotoLevelSelection");
  }

  /// Resident set size of this process, MB (0 where /proc is missing).
  static double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  }

  AppContext* ctx_ = nullptr;
  bool demo_ = false;
  bool terminal_ = false;
  std::chrono::steady_clock::time_point started_;
  std::array<std::string, 20> names_;
  int campaignsDone_ = 0;
  Scene* scene_ = nullptr;
  double sceneSince_ = 0;
  bool acted_ = false;
  LevelRun run_;
  Ref<Timer> timer_;
};

}  // namespace tc

using tc::AutoplayModule;
TC_REGISTER_APP_MODULE(AutoplayModule)

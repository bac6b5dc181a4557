// Every kind of run a player can make at the window, made with real keys and clicks, is recorded
// and then ridden again headless by --verify-replay, which must accept it: the story skipped with
// Esc or tapped through, a pause and a resume, a reset with R, a time trial, a rewarded skip
// after a failure, and arrows held under an interstitial.
#include <filesystem>
#include <fstream>

#include "WindowRun.h"
#include "app/Options.h"
#include "app/ReplayOptions.h"
#include "game/play/GamePlayManager.h"
#include "game/play/TimeTrial.h"
#include "game/state/ReplayFile.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/store/SettingsStore.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;

class ReplayKinds : public WindowRun {
 protected:
  /// The newest run recorded in the data folder.
  std::string lastRun() {
    std::string last;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_.str() + "/replays", ec)) {
      const std::string f = e.path().filename().string();
      if (f.rfind("run-", 0) == 0 && (last.empty() || f > fs::path(last).filename().string()))
        last = e.path().string();
    }
    return last;
  }
  /// Rides `file` again headless; the exit status of --verify-replay.
  int verify(const std::string& file, std::string& said) {
    if (app_) app_->shutdown();
    app_.reset();
    GameConstants::reset();
    Application::resetForTests();
    TimeTrial::enabled = false;
    Options o;
    o.verifyReplay = file;
    o.contentDir = std::string(TC_SOURCE_DIR) + "/content";
    if (auto status = finishReplayOptions(o)) return *status;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = GameApp(o).run();
    said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    Application::resetForTests();
    return rc;
  }
  void hold(SDL_Keycode k, int n) {
    keyEvent(k, true);
    frames(n);
    keyEvent(k, false);
    frames(1);
  }
  SettingsStore& store() { return *engine().service<SettingsStore>(); }
  /// Taps the story's lines (clicks and Enter by turns) until the countdown starts.
  bool tapThroughStory() {
    bool viaKeys = false;
    return runUntil(
        [&] {
          if (GameObject* start = engine().find("raceStart")) return start->activeInHierarchy();
          if (active("dialogBox")) {
            if (viaKeys)
              tapKey(SDLK_RETURN);
            else
              click("dialogBox");
            viaKeys = !viaKeys;
          }
          return false;
        },
        60.0);
  }
};

GameObject* bike(Engine& e) {
  auto* gpm = e.findObjectOfType<GamePlayManager>();
  return gpm ? gpm->player.get() : nullptr;
}

TEST_F(ReplayKinds, EveryKindOfRunMadeAtTheWindowVerifies) {
  struct Kind {
    const char* name;
    int level;
    bool trial;
    std::string script;  ///< scenario lines, when the run needs one
    bool viaMenus;       ///< from the splash through the menus (where the ads are set up)
    /// What the player does once the level is up; false when it could not be done.
    std::function<bool()> play;
  };
  auto fails = [this](const char* why) {
    ADD_FAILURE() << why << " (in " << sceneName() << ")";
    return false;
  };
  auto pastHelp = [this] {
    frames(10);
    if (active("tutorialPanel")) tapKey(SDLK_ESCAPE);
  };
  const std::vector<Kind> kinds = {
      {"story skipped with Esc", 1, false, "", false,
       [&] {
         // A player who has been past level 1 may skip its story; the level starts again.
         store().setInt(GameConstants::unlockedLevels, 2);
         engine().loadScene("GamePlay");
         frames(200);
         tapKey(SDLK_ESCAPE);
         if (!runUntil([&] { return active("raceStart"); }, 5.0)) return false;
         hold(SDLK_UP, 400);
         return true;
       }},
      {"story tapped through", 1, false, "", false,
       [&] {
         if (!tapThroughStory()) return false;
         frames(380);
         hold(SDLK_UP, 200);
         return true;
       }},
      {"paused and resumed", 6, false, "", false,
       [&] {
         pastHelp();
         frames(300);
         keyEvent(SDLK_UP, true);
         frames(120);
         tapKey(SDLK_p);
         const bool paused = active("pausePanel");
         frames(30);
         tapKey(SDLK_ESCAPE);
         frames(120);
         keyEvent(SDLK_UP, false);
         frames(2);
         return paused && !active("pausePanel");
       }},
      {"reset with R", 6, false, "", false,
       [&] {
         pastHelp();
         frames(300);
         hold(SDLK_UP, 150);
         tapKey(SDLK_r);
         hold(SDLK_LEFT, 60);
         return true;
       }},
      {"time trial", 2, true, "", false,
       [&] {
         pastHelp();
         frames(100);
         hold(SDLK_UP, 400);
         return true;
       }},
      {"rewarded skip after a failure", 6, false, "", true,
       [&] {
         pastHelp();
         frames(300);
         hold(SDLK_UP, 60);
         // The failure comes from a scenario's call (kept in the run), the skip from a click.
         std::string err;
         const std::string at = std::to_string(Time::loopTime() + 0.05);
         if (!app_->scenario().parse("at " + at + " call GamePlayManager.GameOver\n", "fail", err))
           return fails(err.c_str());
         if (!runUntil([&] { return active("levelFailPanel"); }, 10.0)) return fails("no failure panel");
         frames(30);
         if (!click("skipButton")) return fails("no skip button");
         // The video, closed once it may be; whatever it pays, the run ended at the failure.
         runUntil(
             [&] {
               closeAdIfUp();
               return false;
             },
             6.0);
         return true;
       }},
      {"arrows held under an interstitial", 6, false, "", true,
       [&] {
         pastHelp();
         frames(300);
         hold(SDLK_UP, 120);
         // The pause panel's interstitial: the arrows held under it move nothing.
         tapKey(SDLK_p);
         if (!runUntil([] { return AdOverlay::fullScreenAd().has_value(); }, 3.0))
           return fails("no interstitial");
         const glm::vec3 at = bike(engine())->transform().position();
         keyEvent(SDLK_UP, true);
         keyEvent(SDLK_LEFT, true);
         frames(90);
         const bool still = bike(engine())->transform().position() == at;
         EXPECT_TRUE(still) << "the bike moved under the ad";
         runUntil(
             [&] {
               closeAdIfUp();
               return !AdOverlay::fullScreenAd();
             },
             5.0);
         tapKey(SDLK_ESCAPE);  // resumes
         frames(90);
         keyEvent(SDLK_UP, false);
         keyEvent(SDLK_LEFT, false);
         frames(2);
         return still;
       }},
  };
  TempDir scripts;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    fs::remove_all(data_.path());
    fs::create_directories(data_.path());
    Options o;
    o.level = k.level;
    if (!k.script.empty()) {
      o.script = scripts.str() + "/run.scenario";
      std::ofstream(o.script) << k.script;
    }
    if (k.viaMenus) {
      o.level.reset();
      // The pause panel's interstitial comes seconds into the session: no frequency cap here.
      o.config = scripts.str() + "/uncapped.json";
      std::ofstream(o.config) << R"({"ads": {"interstitialCap": {"intervalS": 0, "sessionStartS": 0}}})";
      launch(o);
      ASSERT_TRUE(inScene("MainMenu", 6.0));
      frames(3);
      if (engine().find("acceptButton")) click("acceptButton");
      for (int i = 0; i < 4 && engine().find("closeButton"); ++i) click("closeButton");
      store().setInt(GameConstants::unlockedLevels, k.level + 1);
      frames(90);  // the ads load
      ASSERT_TRUE(click("levelsButton"));
      ASSERT_TRUE(inScene("LevelSelection", 3.0));
      frames(5);
      ASSERT_TRUE(click("level" + std::to_string(k.level)));
      ASSERT_TRUE(runUntil(
          [&] {
            closeAdIfUp();
            return sceneName() == "GamePlay" && !AdOverlay::fullScreenAd();
          },
          15.0));
    } else {
      launch(o);
    }
    TimeTrial::enabled = k.trial;
    if (k.trial) engine().loadScene("GamePlay");
    frames(2);
    EXPECT_TRUE(k.play()) << k.name << ": the player could not do it";
    app_->shutdown();
    std::string said;
    const std::string run = lastRun();
    ASSERT_FALSE(run.empty()) << k.name << ": no run recorded";
    EXPECT_EQ(verify(run, said), 0) << k.name << ": " << said;
    EXPECT_NE(said.find("replay verified"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace tc::test

// The online leaderboard, set up from the service settings: its answers are collected once a frame
// before it, a completed time trial's replay is looked for once the replay module has written it
// (after a scene change, and at the end), and the queue gets the analytics' exit wait to empty.
#include <chrono>
#include <memory>
#include <string>

#include "app/AppModule.h"
#include "game/play/TimeTrial.h"
#include "game/services/Leaderboard.h"
#include "game/state/GameConfig.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace tc {

namespace {

class LeaderboardModule : public AppModule {
 public:
  // After the services (the web client) and before the replay module: shut down after it, so the
  // last run's replay is on disk by then.
  int order() const override { return 55; }

  bool install(AppContext& ctx, std::string& error) override {
    Leaderboard::Config c;
    c.dataDir = ctx.options.dataDir;
    c.endpoint = GameConfig::value<std::string>("/leaderboard/endpoint", "");
    while (!c.endpoint.empty() && c.endpoint.back() == '/') c.endpoint.pop_back();
    if (!c.endpoint.empty() && c.endpoint.rfind("http://", 0) != 0 && c.endpoint.rfind("https://", 0) != 0) {
      error = "service settings: /leaderboard/endpoint: expected an http:// or https:// address";
      return false;
    }
    // A verification rides a recorded run: it shares nothing.
    if (!ctx.options.verifyReplay.empty() || !ctx.options.replay.empty()) c.endpoint.clear();
    c.gameKey = GameConfig::value<std::string>("/analytics/gameKey", "");
    c.secretKey = GameConfig::value<std::string>("/analytics/secretKey", "");
    c.buildVersion = TC_VERSION;
    c.backoffInitial =
        std::chrono::milliseconds(GameConfig::value<int>("/leaderboard/backoffInitialMs", 1000));
    c.backoffCap = std::chrono::milliseconds(GameConfig::value<int>("/leaderboard/backoffCapMs", 60000));
    c.connectTimeout = std::chrono::milliseconds(GameConfig::value<int>("/web/connectTimeoutMs", 5000));
    c.totalTimeout = std::chrono::milliseconds(GameConfig::value<int>("/web/totalTimeoutMs", 15000));
    exitWait_ = std::chrono::milliseconds(GameConfig::value<int>("/analytics/exitUploadWaitMs", 1500));
    // Owned here, not by the engine: the last run's replay is written after the engine has gone,
    // at the replay module's shut-down, which comes before this one's.
    owned_ = std::make_unique<Leaderboard>(std::move(c));
    board_ = owned_.get();
    ctx.engine.setService(board_);
    board_->setReplayDir(ctx.options.dataDir + "/replays");  // where the replay module writes them

    Leaderboard* lb = board_;
    ctx.engine.addHook(FramePhase::BeforeFrame, [lb] { lb->poll(Time::unscaledDeltaTime()); });
    auto previous = std::move(ctx.engine.onSceneActivated);
    ctx.engine.onSceneActivated = [this, previous](Scene& s) {
      if (previous) previous(s);
      look_ = true;  // the replay module writes the run's replay in this same call, after this
    };
    // The replay is written when the run ends (the level is left); a completed run's is also
    // looked for twice a second, in case it is written sooner.
    Engine* engine = &ctx.engine;
    ctx.engine.addHook(FramePhase::AfterFrame, [this, engine] {
      if (!look_ && !(board_->waitingForReplay() && engine->frame() % 30 == 0)) return;
      look_ = false;
      board_->findReplay(TimeTrial::replayDir);
    });
    return true;
  }

  void shutdown() override {
    if (!board_) return;
    board_->findReplay(TimeTrial::replayDir);
    board_->shutdown(exitWait_);
    board_ = nullptr;
    owned_.reset();
  }

 private:
  std::unique_ptr<Leaderboard> owned_;
  Leaderboard* board_ = nullptr;
  bool look_ = false;
  std::chrono::milliseconds exitWait_{1500};
};

}  // namespace
}  // namespace tc

using tc::LeaderboardModule;
TC_REGISTER_APP_MODULE(LeaderboardModule)

#include "app/GameApp.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "game/services/Analytics.h"
#include "game/state/GameConfig.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"
#include "platform/app/UrlOpener.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/store/SettingsStore.h"

namespace tc {

namespace {
/// How long a headless run waits for the link launcher to say whether it opened the address.
constexpr double kLauncherWaitSeconds = 5.0;
/// The signal that asked the run to stop (SIGINT or SIGTERM), 0 while none has.
volatile std::sig_atomic_t stopSignal = 0;
void onStopSignal(int sig) {
  stopSignal = sig;
}

// Factories are added by static initialisers in other source files, whose order is not fixed. A
// local static is built on first use, so the list exists whichever runs first.
std::vector<AppModule::Factory>& factories() {
  static std::vector<AppModule::Factory> f;
  return f;
}
}  // namespace

bool AppModule::registerFactory(Factory f) {
  factories().push_back(std::move(f));
  // The value only gives TC_REGISTER_APP_MODULE something to initialise its constant with, which
  // is what makes the call happen at start-up.
  return true;
}

std::vector<std::unique_ptr<AppModule>> AppModule::createAll() {
  std::vector<std::unique_ptr<AppModule>> out;
  for (auto& f : factories()) out.push_back(f());
  // A stable sort keeps modules of equal order() in the order they registered.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
  return out;
}

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  shutdown();
}

void GameApp::stop(int status, const std::string& message) {
  // The first stop wins: a later one changes neither the status nor prints its message.
  if (done_) return;
  done_ = true;
  exit_ = status;
  if (!message.empty()) {
    if (status == 0)
      std::cout << message << '\n';
    else
      std::cerr << message << '\n';
  }
}

int GameApp::init() {
  // SDL would turn SIGINT and SIGTERM into its quit event, which the window takes for the player
  // closing it (status 0), and would leave alone a SIGINT that was ignored when the game started
  // (a background job of a script). The game handles both itself, windowed or not (see run()).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Log::setEchoErrors(true);
  Log::setVerbose(options_.verbose);
  {
    // Before anything of the data folder is read or written (the log's rotation, the store, the
    // trace): a second game on the folder would lose the first one's progress.
    std::string err;
    const DataDirLock::Result lock = dataLock_.acquire(options_.dataDir, err);
    if (lock == DataDirLock::Result::Held) {
      const std::string text = "Throttle City is already running with the data folder " + options_.dataDir +
                               ". This copy closes; the game that is running keeps its progress.";
      std::cerr << text << '\n';
      if (!options_.headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Throttle City", text.c_str(), nullptr);
      return exit_ = kAlreadyRunning;
    }
    if (lock == DataDirLock::Result::Failed)
      std::cerr << "Running without the data folder's lock: " << err << '\n';
  }
  {
    // This run's log beside the settings, the previous run's kept as throttle.log.1; opened before
    // the modules start, so that what they find (no sound device, say) is in it.
    const std::string log = options_.dataDir + "/throttle.log";
    std::error_code ec;
    if (std::filesystem::exists(log, ec)) std::filesystem::rename(log, log + ".1", ec);
    Log::setFile(log);
  }
  if (options_.seed) Random::seed(*options_.seed);
  if (!options_.trace.empty()) {
    std::string err;
    if (!trace_.open(options_.trace, err)) {
      std::cerr << err << '\n';
      return exit_ = 2;
    }
  }
  std::vector<std::string> tried;
  if (options_.contentDir.empty()) options_.contentDir = findContentDir({}, &tried);
  if (options_.contentDir.empty()) {
    std::cerr << "No game content found (a folder holding scenes/list.json). Looked in: ";
    for (std::size_t i = 0; i < tried.size(); ++i) std::cerr << (i ? ", " : "") << tried[i];
    std::cerr << ". Pass the content folder with --content FOLDER.\n";
    return exit_ = 4;
  }
  try {
    const std::string& content = options_.contentDir;
    GameConstants::reset();
    GameConfig::load(content + "/config/default.json", options_.config);
    engine_ = std::make_unique<Engine>(EngineConfig{content});
    if (engine_->sceneList().empty())
      throw ContentError(content + "/scenes/list.json", "", "no scenes listed");
  } catch (const ContentError& e) {
    std::cerr << e.what() << '\n';
    return exit_ = 4;
  }
  store_ = std::make_unique<SettingsStore>(
      options_.dataDir, [](const std::string& level, const std::string& text) {
        Log::write(level == "error" ? Log::Level::Error : Log::Level::Plain, text);
      });
  store_->onSet = [](const std::string& key, int value) {
    Trace::emit("store", {{"key", key}, {"value", value}});
  };
  store_->onFlush = [] { Trace::emit("store_flush"); };
  input_ = std::make_unique<Input>();
  engine_->setService(store_.get());
  engine_->setService(input_.get());
  engine_->addHook(FramePhase::Quitting, [] { Application::notifyQuitting(); });
  engine_->sceneTraceFields = [](nlohmann::ordered_json& f) {
    f["activeLevel"] = GameConstants::activeLevel;
    f["activeCharacter"] = GameConstants::activeCharacter;
  };
  engine_->onLoadError = [this](const std::exception& e) { stop(4, e.what()); };
  UrlOpener::setObserver([](const std::string& url, bool opened) {
    Trace::emit("url", {{"url", url}, {"opened", opened}});
  });
  // With no player to see a browser come up, the trace records whether the launcher succeeded.
  UrlOpener::setWaitForExit(options_.headless ? kLauncherWaitSeconds : 0.0);
  scenario_.hooks.backKey = [this] { input_->injectBackKey(); };
  // Scenario actions run at the start of their frame, once the frame's clocks have moved on,
  // so a delay they start counts from this frame, like one started by a button.
  engine_->addHook(FramePhase::FrameStart, [this] {
    if (done_) return;
    if (!scenario_.runDue(*engine_, Time::loopTime())) stop(3, scenario_.error());
  });
  if (!options_.script.empty()) {
    std::string err;
    if (!scenario_.load(options_.script, err)) {
      std::cerr << err << '\n';
      return exit_ = 3;
    }
  }
  context_.reset(new AppContext{options_, *engine_, *store_, *input_, scenario_.hooks,
                                [this](int s, const std::string& m) { stop(s, m); }, hold_, paceScale_});
  modules_ = AppModule::createAll();
  for (auto& m : modules_) {
    std::string err;
    if (!m->install(*context_, err)) {
      std::cerr << err << '\n';
      return exit_ = 4;
    }
  }
  if (options_.autopilot && !scenario_.hooks.autopilot) {
    std::cerr << "--autopilot is not available yet\n";
    return exit_ = 2;
  }
  if (options_.autoplay && !scenario_.hooks.autopilot) {
    std::cerr << "--autoplay is not available yet\n";
    return exit_ = 2;
  }
  std::string first = engine_->sceneList().front();
  if (options_.level) {
    GameConstants::activeLevel = *options_.level;
    GameConstants::activeCharacter = options_.rider.value_or(1);
    first = "GamePlay";
  } else if (!options_.scene.empty()) {
    first = options_.scene;
  }
  Time::setFrameClock(0, 0);
  try {
    engine_->loadSceneNow(first);
  } catch (const ContentError& e) {
    std::cerr << e.what() << '\n';
    return exit_ = 4;
  }
  Application::runStartHooks();
  return 0;
}

bool GameApp::step() {
  if (done_) return false;
  if (const int sig = stopSignal) {
    // Between frames: the last frame is whole. The game quits as it does when the player leaves
    // (every quit handler runs), then shutdown() saves the store and closes the trace.
    engine_->quit();
    stop(128 + sig, sig == SIGINT ? "Interrupted (SIGINT)." : "Terminated (SIGTERM).");
    return false;
  }
  Engine& e = *engine_;
  double loopTime = static_cast<double>(e.frame()) * options_.dt;
  if (options_.seconds && loopTime + 1e-9 >= *options_.seconds) {
    stop(0, "");
    return false;
  }
  input_->beginFrame();
  e.runHooks(FramePhase::BeforeFrame);
  if (hold_ && !e.quitRequested()) {
    e.runHooks(FramePhase::AfterFrame);
    return !done_;
  }
  if (!e.quitRequested()) {
    try {
      e.runFrame(options_.dt);
    } catch (const ContentError& ex) {
      stop(4, ex.what());
      return false;
    }
    store_->tick(Time::unscaledTime());
    e.runHooks(FramePhase::AfterFrame);
  }
  if (e.quitRequested()) {
    stop(exit_, "");
    return false;
  }
  return !done_;
}

void GameApp::shutdown() {
  if (shutDown_ || !engine_) return;
  shutDown_ = true;
  if (!engine_->quitRequested() && exit_ == 0) engine_->quit();
  if (store_) store_->onQuit();
  // After every quit handler has reported: the session ends here, whichever way the game ends,
  // and its last events get a short while to reach the collector.
  Analytics::applicationQuit(
      std::chrono::milliseconds(std::max(0, GameConfig::value<int>("/analytics/exitUploadWaitMs", 1500))));
  // Scenes go first: their components still use the modules' services while they end.
  engine_.reset();
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) (*it)->shutdown();
  modules_.clear();
  std::string err;
  if (!trace_.close(&err)) {
    std::cerr << err << '\n';
    if (exit_ == 0) exit_ = 2;
  }
  Log::setFile({});
}

int GameApp::run() {
  {
    // Windowed or headless, in any scene or panel, the game stops at a frame's end on Ctrl-C or a
    // kill, as the shell's 130 or 143, having quit as usual, with its trace and store complete;
    // one that comes while the game starts up stops it before its first frame. Installed even
    // over an inherited "ignore" (a script's background job ignores SIGINT).
    // A second signal of either kind ends the process at once (the handler resets itself).
    stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
  }
  if (int s = init(); s != 0) {
    shutdown();
    return s == kAlreadyRunning ? 0 : s;
  }
  while (step()) {
  }
  shutdown();
  return exit_;
}

}  // namespace tc

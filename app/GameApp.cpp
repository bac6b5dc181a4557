#include "app/GameApp.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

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
std::vector<AppModule::Factory>& factories() {
  static std::vector<AppModule::Factory> f;
  return f;
}
}  // namespace

bool AppModule::registerFactory(Factory f) {
  factories().push_back(std::move(f));
  return true;
}

std::vector<std::unique_ptr<AppModule>> AppModule::createAll() {
  std::vector<std::unique_ptr<AppModule>> out;
  for (auto& f : factories()) out.push_back(f());
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->order() < b->order(); });
  return out;
}

std::string findContentDir(const std::string& option) {
  namespace fs = std::filesystem;
  if (!option.empty()) return option;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string(TC_SOURCE_DIR) + "/content";
  // Installed: <prefix>/bin/throttle beside <prefix>/share/throttle-city.
  const fs::path installed = (exe.parent_path() / TC_CONTENT_FROM_BIN).lexically_normal();
  if (fs::exists(installed / "scenes" / "list.json", ec)) return installed.string();
  // A build tree: the content/ of the source tree the build folder sits in.
  for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "content" / "scenes" / "list.json", ec)) return (p / "content").string();
  // Neither: the loading error names where the content was expected.
  return installed.string();
}

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  shutdown();
}

void GameApp::stop(int status, const std::string& message) {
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
  Log::setEchoErrors(true);
  if (options_.seed) Random::seed(*options_.seed);
  if (!options_.trace.empty()) {
    std::string err;
    if (!trace_.open(options_.trace, err)) {
      std::cerr << err << '\n';
      return exit_ = 2;
    }
  }
  try {
    std::string content = findContentDir(options_.contentDir);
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
  // Scenes go first: their components still use the modules' services while they end.
  engine_.reset();
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) (*it)->shutdown();
  modules_.clear();
  std::string err;
  if (!trace_.close(&err)) {
    std::cerr << err << '\n';
    if (exit_ == 0) exit_ = 2;
  }
}

int GameApp::run() {
  if (int s = init(); s != 0) {
    shutdown();
    return s;
  }
  while (step()) {
  }
  shutdown();
  return exit_;
}

}  // namespace tc

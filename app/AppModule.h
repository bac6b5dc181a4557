#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/ScenarioRunner.h"

namespace tc {

class Engine;
class SettingsStore;
class Input;

/// What a module of the executable gets to wire itself in.
struct AppContext {
  const Options& options;
  Engine& engine;
  SettingsStore& store;
  Input& input;
  ScenarioRunner::Hooks& scenarioHooks;
  /// Set to request the run to end with this exit status (e.g. the autoplay verdict).
  std::function<void(int status, const std::string& message)> finish;
  /// Playback controls of a window: while `hold` is set the engine runs no frames (events are
  /// still read and the loop still paced); `paceScale` runs the paced loop that many times faster
  /// than real time.
  bool& hold;
  double& paceScale;
};

/// A part of the executable that arrives with a feature (services, window, bots). Modules
/// register themselves; the app installs them in `order` after the engine, store and config
/// exist and before the first scene loads.
class AppModule {
 public:
  virtual ~AppModule() = default;
  virtual int order() const { return 100; }
  /// False with `error` to stop with exit status 4 (bad content or configuration).
  virtual bool install(AppContext& ctx, std::string& error) = 0;
  /// Before the process ends (after the quitting notifications).
  virtual void shutdown() {}

  using Factory = std::function<std::unique_ptr<AppModule>()>;
  static bool registerFactory(Factory f);
  static std::vector<std::unique_ptr<AppModule>> createAll();
};

}  // namespace tc

#define TC_REGISTER_APP_MODULE(T)                                             \
  namespace {                                                                 \
  [[maybe_unused]] const bool tc_module_##T =                                 \
      ::tc::AppModule::registerFactory([] { return std::make_unique<T>(); }); \
  }

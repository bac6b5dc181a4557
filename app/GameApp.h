#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/AppModule.h"
#include "app/ContentFolder.h"
#include "app/Options.h"
#include "app/ScenarioRunner.h"
#include "app/TraceWriter.h"
#include "platform/store/DataDirLock.h"

namespace tc {

class Engine;
class SettingsStore;
class Input;

/// The whole game as one object: engine, settings store, configuration, modules, scenario,
/// trace. `run` plays until the time is up or the game quits and returns the exit status:
/// 0 done, 2 bad command line, 3 scenario error, 4 bad content or configuration.
class GameApp {
 public:
  explicit GameApp(Options options);
  ~GameApp();

  int run();
  /// init()'s status when another game holds the data folder: run() ends with 0 for it, the
  /// message said, nothing of the folder touched.
  static constexpr int kAlreadyRunning = -1;
  /// Start-up without running frames (tests): returns 0 or the exit status to stop with.
  int init();
  /// One frame: input, scenario, engine. False when the run is over (see exitStatus()).
  bool step();
  int exitStatus() const { return exit_; }
  void shutdown();

  Engine& engine() { return *engine_; }
  SettingsStore& store() { return *store_; }
  Input& input() { return *input_; }
  ScenarioRunner& scenario() { return scenario_; }
  /// How many times faster than real time the paced (windowed) loop runs.
  double& paceScale() { return paceScale_; }

 private:
  void stop(int status, const std::string& message);

  Options options_;
  /// Held from init to the end of the process: one game per data folder.
  DataDirLock dataLock_;
  TraceWriter trace_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<Input> input_;
  ScenarioRunner scenario_;
  std::vector<std::unique_ptr<AppModule>> modules_;
  std::unique_ptr<AppContext> context_;
  bool hold_ = false;
  double paceScale_ = 1.0;
  bool done_ = false;
  bool shutDown_ = false;
  int exit_ = 0;
};

}  // namespace tc

#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/AppModule.h"
#include "app/Options.h"
#include "app/ScenarioRunner.h"
#include "app/TraceWriter.h"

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

/// The content folder: --content, else share/throttle-city beside an installed executable, else
/// the content/ of the source tree a build folder lies in.
std::string findContentDir(const std::string& option);

}  // namespace tc

#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tc {

class Engine;

/// A scenario: one timed action a line ("at T ACTION ..."), run in the first frame whose loop
/// time reaches T. Actions that cannot run stop the run with a message naming the line.
class ScenarioRunner {
 public:
  struct Action {
    double time = 0;
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string rest;  ///< everything after the verb, trimmed
    std::string text;  ///< the line as written
  };

  /// Features that arrive with other parts of the game; empty ones answer "not available yet".
  struct Hooks {
    std::function<bool(const std::string& target, std::string& error)> warp;
    std::function<void(float throttle, float steer)> drive;
    std::function<void(bool on)> autopilot;
    std::function<bool(int network, const std::string& key, const std::string& value, std::string& error)>
        adnet;
    std::function<void()> backKey;
    /// Told of each `call` and `warp` action just before it runs (recording runs).
    std::function<void(const Action&)> acting;
  };

  /// Parses a scenario; false with `error` naming the file and line.
  bool load(const std::string& path, std::string& error);
  bool parse(const std::string& text, const std::string& name, std::string& error);

  /// Runs the actions due at the current loop time. False when one failed (see error()).
  bool runDue(Engine& engine, double loopTime);
  const std::string& error() const { return error_; }
  /// Runs one recorded `call` or `warp` given as words ("call", "Class.op", args...), the way
  /// the scenario ran it; any other verb is refused. Nothing is parsed from text.
  bool runRecorded(Engine& engine, const std::vector<std::string>& words, std::string& why);
  bool finished() const { return next_ >= actions_.size(); }
  /// The parsed actions, in order (for tests and the fuzz target).
  const std::vector<Action>& actionsForTest() const { return actions_; }
  Hooks hooks;

 private:
  bool run(Engine& engine, const Action& a, std::string& why);
  std::vector<Action> actions_;
  size_t next_ = 0;
  std::string name_;
  std::string error_;
};

}  // namespace tc

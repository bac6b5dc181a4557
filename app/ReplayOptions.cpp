#include "app/ReplayOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/Options.h"
#include "game/state/ReplayFile.h"
#include "game/world/Timer.h"
#include "platform/core/Time.h"

namespace tc {

namespace {
/// Frames a second the game may draw (a fast monitor), for the bound on a run's frame count.
constexpr double kMaxFramesPerSecond = 240.0;
/// Beyond the level's time limit: the countdown, a story's dialogue, the result panel.
constexpr double kLevelAllowance = 60.0;
}  // namespace

double replayLevelSeconds(int level) {
  return Timer::limitFor(level) + kLevelAllowance;
}

bool replayFitsItsLevel(const ReplayRun& run, std::string& error) {
  const double seconds = replayLevelSeconds(run.level);
  const auto maxSteps = static_cast<uint64_t>(seconds / Time::kFixedDeltaTime);
  auto over = [&](const char* what, uint64_t n, uint64_t max) {
    error = std::string("the run's ") + what + " (" + std::to_string(n) + ") is more than a run of level " +
            std::to_string(run.level) + " can reach (" + std::to_string(max) + ", " +
            std::to_string(static_cast<int>(seconds)) + " s)";
    return false;
  };
  if (run.throttle.size() > maxSteps) return over("riding steps", run.throttle.size(), maxSteps);
  if (run.resultStep > maxSteps) return over("result step", run.resultStep, maxSteps);
  if (run.clockSteps > maxSteps) return over("clock", run.clockSteps, maxSteps);
  const auto maxFrames = static_cast<uint64_t>(seconds * kMaxFramesPerSecond);
  if (run.frames > maxFrames) return over("frame count", run.frames, maxFrames);
  return true;
}

void addReplayOptions(CLI::App& app, Options& o) {
  app.add_option("--replay", o.replay,
                 "Play a recorded run back (in a window: P pauses, F toggles 4x speed)");
  app.add_option("--verify-replay", o.verifyReplay,
                 "Ride a recorded run again headless: exit 0 when it reproduces its result, 1 when not, 4 "
                 "for a damaged or foreign file");
}

std::optional<int> finishReplayOptions(Options& o) {
  if (o.replay.empty() && o.verifyReplay.empty()) return std::nullopt;
  if (!o.replay.empty() && !o.verifyReplay.empty()) {
    std::cerr << "--replay and --verify-replay cannot be combined\n";
    return 2;
  }
  const char* flag = o.replay.empty() ? "--verify-replay" : "--replay";
  if (o.level || o.rider || !o.scene.empty() || !o.script.empty() || o.autopilot || o.autoplay) {
    std::cerr << flag
              << " rides the recorded run: it cannot be combined with --level, --rider, --scene, "
                 "--script, --autopilot or --autoplay\n";
    return 2;
  }
  if (!o.verifyReplay.empty() && o.seconds) {
    std::cerr << "--verify-replay rides the run to its result: it cannot be combined with --seconds\n";
    return 2;
  }
  const std::string& file = o.replay.empty() ? o.verifyReplay : o.replay;
  ReplayRun run;
  std::string err;
  if (!run.load(file, err)) {
    std::cerr << err << '\n';
    return 4;
  }
  if (!replayFitsItsLevel(run, err)) {
    std::cerr << file << ": " << err << '\n';
    return 4;
  }
  o.level = run.level;
  o.rider = run.rider;
  if (!o.verifyReplay.empty()) o.headless = true;
  if (o.dataDir.empty()) {
    char dir[] = "/tmp/throttle-replay-XXXXXX";
    if (!mkdtemp(dir)) {
      std::cerr << flag << ": cannot make a data folder under /tmp\n";
      return 4;
    }
    o.dataDir = o.replayTempDir = dir;
  }
  return std::nullopt;
}

}  // namespace tc

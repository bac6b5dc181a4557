#include "app/ReplayOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/Options.h"
#include "game/state/ReplayFile.h"

namespace tc {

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

#pragma once
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tc {

struct Options;
struct ReplayRun;

/// Seconds of game time a run of `level` can last: its time limit and an allowance for the
/// countdown, a story's dialogue before the clock starts and the result panel.
double replayLevelSeconds(int level);
/// Whether the run's recorded counts fit a run of its level: riding steps, result step and clock
/// within replayLevelSeconds at the fixed step, and frames within those seconds at 240 frames a
/// second. False with `error` naming the count.
bool replayFitsItsLevel(const ReplayRun& run, std::string& error);

/// `--replay FILE` and `--verify-replay FILE`.
void addReplayOptions(CLI::App& app, Options& o);
/// After parsing: checks the combinations and takes level and rider from the replay file.
/// Returns the exit status to end with (2 bad command line, 4 unreadable replay or one whose
/// counts no run of its level can reach) or nullopt.
std::optional<int> finishReplayOptions(Options& o);

}  // namespace tc

#pragma once
#include <optional>

namespace CLI {
class App;
}

namespace tc {

struct Options;

/// `--replay FILE` and `--verify-replay FILE`.
void addReplayOptions(CLI::App& app, Options& o);
/// After parsing: checks the combinations and takes level and rider from the replay file.
/// Returns the exit status to end with (2 bad command line, 4 unreadable replay) or nullopt.
std::optional<int> finishReplayOptions(Options& o);

}  // namespace tc

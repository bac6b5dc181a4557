#pragma once
// Starting an executable as a child and reaping it: what the tests' and benchmarks' process
// wrappers (the game, the collector, a browser) share.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tc::test {

/// An executable of this build: $`envOverride` when set, else `relative` under the build folder
/// (the parent of the folder holding this executable: build/<preset>/tests -> build/<preset>).
std::string builtExecutable(const char* envOverride, const std::string& relative);

struct PipedChild {
  pid_t pid = -1;  ///< -1 when it could not be started
  int out = -1;    ///< read end of the child's stdout; the caller closes it
};

/// Starts `argv` (argv[0] is the program's path) with stdout on a pipe and stderr on the file
/// `stderrPath`, opened with `stderrFlags` (created 0600 when they ask for it). With
/// `ignoreFileSizeSignal` the child starts with SIGXFSZ ignored (an ignored signal stays ignored
/// across exec), so a write over a file size limit fails instead of killing it.
PipedChild spawnPiped(std::vector<std::string> argv, const std::string& stderrPath, int stderrFlags,
                      bool ignoreFileSizeSignal = false);

/// Starts `argv` with stdout and stderr both on the file `outputPath`, opened with `flags`
/// (created 0644 when they ask for it). -1 when it could not be started.
pid_t spawnToFile(std::vector<std::string> argv, const std::string& outputPath, int flags);

/// Waits for `pid` to end: its exit status, or 128 + the signal that ended it. With `usage`, the
/// child's resource use (peak memory, times) is stored there.
int reap(pid_t pid, rusage* usage = nullptr);

/// Like reap, but a child still running after `timeout` is killed (SIGKILL) and reaped, and the
/// answer is empty.
std::optional<int> reapWithin(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace tc::test

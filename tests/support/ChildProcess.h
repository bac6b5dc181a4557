#pragma once
// Starting an executable as a child whose standard output the test reads through a pipe, and
// reaping it: what the game and collector process wrappers share.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tc::test {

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

/// Waits for `pid` to end: its exit status, or 128 + the signal that ended it.
int reap(pid_t pid);

}  // namespace tc::test

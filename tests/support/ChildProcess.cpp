/*
 * Starts children with posix_spawn, their output going to a pipe or a file, and turns wait results
 * into one number. Both public spawn functions build a list of file actions, which the child
 * applies before exec, and hand it to one helper. The pid they return then goes to reap or
 * reapWithin, once only: after reaping, the kernel may give the number to another process.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tc::test {
namespace {

/// Runs posix_spawn on `argv` with `actions`; -1 when it fails.
pid_t spawn(std::vector<std::string>& argv, const posix_spawn_file_actions_t& actions) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  // An empty `argv` leaves just the terminating null in `args`. posix_spawn does not search PATH.
  if (args[0] == nullptr || posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    return -1;
  return pid;
}

int statusOf(int raw) {
  // Exit code 3 gives 3; death by SIGKILL (9) gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

std::string builtExecutable(const char* envOverride, const std::string& relative) {
  if (const char* env = std::getenv(envOverride); env && *env) return env;
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / relative).string();
}

PipedChild spawnPiped(std::vector<std::string> argv, const std::string& stderrPath, int stderrFlags,
                      bool ignoreFileSizeSignal) {
  PipedChild child;
  int fds[2];
  // Close-on-exec keeps both original ends out of the child; the dup2 copy on descriptor 1 lacks
  // the flag, so stdout survives exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), stderrFlags, 0600);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // Signal dispositions are process-wide and inherited, so the parent ignores the signal just
  // around the spawn.
  if (ignoreFileSizeSignal) ::sigaction(SIGXFSZ, &ignore, &previous);
  child.pid = spawn(argv, actions);
  if (ignoreFileSizeSignal) ::sigaction(SIGXFSZ, &previous, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  child.out = fds[0];
  return child;
}

pid_t spawnToFile(std::vector<std::string> argv, const std::string& outputPath, int flags) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), flags, 0644);
  // Actions run in order, so stderr copies the file already opened on 1. Sharing one file offset
  // keeps the two streams from overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const pid_t pid = spawn(argv, actions);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int reap(pid_t pid, rusage* usage) {
  int raw = 0;
  while (::wait4(pid, &raw, 0, usage) < 0 && errno == EINTR) {
  }
  return statusOf(raw);
}

std::optional<int> reapWithin(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int raw = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &raw, WNOHANG);
    if (r == pid) return statusOf(raw);
    // An error other than an interruption, such as a pid that is not a child, also gives an empty
    // answer.
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      reap(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace tc::test

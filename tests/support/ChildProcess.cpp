/*
 * Starts a child process with its output redirected, and turns its end into a single number.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tc::test {

PipedChild spawnPiped(std::vector<std::string> argv, const std::string& stderrPath, int stderrFlags,
                      bool ignoreFileSizeSignal) {
  // These pointers lead into argv's own strings, so argv must stay unchanged until the spawn.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  PipedChild child;
  int fds[2];
  // Close-on-exec keeps the pipe's original descriptors out of the child; the copy made on
  // descriptor 1 survives.
  if (::pipe2(fds, O_CLOEXEC) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), stderrFlags, 0600);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // The child inherits this disposition, so it is set around the spawn and then restored.
  if (ignoreFileSizeSignal) ::sigaction(SIGXFSZ, &ignore, &previous);
  if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) child.pid = -1;
  if (ignoreFileSizeSignal) ::sigaction(SIGXFSZ, &previous, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  child.out = fds[0];
  return child;
}

int reap(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace tc::test

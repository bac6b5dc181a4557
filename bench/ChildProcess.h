#pragma once
// Running the release executable as a child process, for the whole-process benchmarks.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tc::bench {

/// The game's executable: $TC_THROTTLE, else app/throttle beside this benchmark's build folder.
inline std::string throttle() {
  if (const char* env = std::getenv("TC_THROTTLE")) return env;
  namespace fs = std::filesystem;
  return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "throttle").string();
}

struct Outcome {
  int status = -1;       ///< exit status, or -1 when it did not exit normally
  int signal = 0;        ///< the signal that ended it, if one did
  double seconds = 0;    ///< wall time
  double peakRssMb = 0;  ///< the child's peak resident memory
};

/// Runs a program with its output sent to /dev/null and waits for it.
inline Outcome runProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Outcome out;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    out.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  return out;
}

}  // namespace tc::bench

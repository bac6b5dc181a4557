#pragma once
// What the benchmarks share: a stopwatch, one renderer per process, scratch folders, and the
// release executable run as a child process for the whole-process figures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/render/Renderer.h"

extern char** environ;

namespace tc::bench {

using Clock = std::chrono::steady_clock;

/// Milliseconds of wall time since `t0`.
inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// The process's one renderer, created by the first call with that call's `config` (later calls'
/// configs are ignored: a GL context cannot be made twice in one process). Null when the machine
/// has no GL context; the reason goes to stderr once, prefixed with `who`.
inline Renderer* sharedRenderer(const RendererConfig& config, const char* who) {
  static std::unique_ptr<Renderer> renderer = [&] {
    std::string error;
    auto r = Renderer::create(config, &error);
    if (!r) std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return r;
  }();
  return renderer.get();
}

/// An empty frame drawn and waited for (GL finished), in milliseconds: the floor of the frame
/// figures.
inline double emptyFrameMs(Renderer& r) {
  const auto t0 = Clock::now();
  r.beginFrame();
  r.endFrame();
  r.finish();
  return msSince(t0);
}

/// The folder tc-<name>-<pid> under the temporary directory, emptied (or made) now.
inline std::filesystem::path freshDir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path p = fs::temp_directory_path() / ("tc-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

/// A freshDir that is removed again when this goes out of scope.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) : path_(freshDir(name)) {}
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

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
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    out.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
  }
  out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  return out;
}

}  // namespace tc::bench

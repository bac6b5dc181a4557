#pragma once
// Scratch folders, and the release executable run as a child process for the whole-process
// benchmarks.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace tc::bench {

/// The folder tc-<name>-<pid> under the temporary directory, emptied (or made) now.
inline std::filesystem::path freshDir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path p = fs::temp_directory_path() / ("tc-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

/// The game's executable: $TC_THROTTLE, else app/throttle beside this benchmark's build folder.
inline std::string throttle() {
  return test::builtExecutable("TC_THROTTLE", "app/throttle");
}

struct Outcome {
  int status = -1;       ///< exit status, or -1 when it did not exit normally
  int signal = 0;        ///< the signal that ended it, if one did
  double seconds = 0;    ///< wall time
  double peakRssMb = 0;  ///< the child's peak resident memory
};

/// Runs a program with its output sent to /dev/null and waits for it.
inline Outcome runProcess(const std::vector<std::string>& args) {
  Outcome out;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = test::spawnToFile(args, "/dev/null", O_WRONLY);
  if (pid > 0) {
    rusage usage{};
    const int status = test::reap(pid, &usage);
    // reap answers 128 + the signal for a child a signal ended.
    out.status = status < 128 ? status : -1;
    out.signal = status < 128 ? 0 : status - 128;
    out.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

}  // namespace tc::bench

#pragma once
// The real executable as a child process, for the long runs and the collector's end-to-end
// runs: its trace arrives line by line through a pipe (stdout is made line-buffered with
// stdbuf), so a line read means the game had done that before the line was written.
#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tc::test {

/// The game executable beside this test's build folder (build/<preset>/app/throttle), or
/// $TC_THROTTLE.
std::string throttlePath();

/// Whether the long runs were asked for (TC_LONG=1, set by ./test --long).
bool longRunsEnabled();
/// An integer from the environment, or `def`.
int envInt(const char* name, int def);

class GameProcess {
 public:
  /// Starts `throttle --headless --trace - ARGS...`. SIGXFSZ is ignored in the child, so that a
  /// write over a file size limit fails instead of killing it.
  explicit GameProcess(const std::vector<std::string>& args);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  /// Reads trace lines until `deadline`; false once the game closed its output.
  bool readUntil(std::chrono::steady_clock::time_point deadline);
  /// Reads until a line of `kind` whose `field` contains `text` arrives, or the deadline passes.
  std::optional<nlohmann::json> waitFor(const std::string& kind, const std::string& field,
                                        const std::string& text,
                                        std::chrono::steady_clock::time_point deadline);
  /// Sends SIGKILL.
  void kill();
  /// Reads the rest of the output and reaps the child. Returns the exit status, or 128 + signal.
  int wait();

  /// Every trace line read so far, parsed.
  const std::vector<nlohmann::json>& lines() const { return lines_; }

 private:
  bool readSome(int timeoutMs);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string partial_;
  std::vector<nlohmann::json> lines_;
  std::optional<int> status_;
};

}  // namespace tc::test

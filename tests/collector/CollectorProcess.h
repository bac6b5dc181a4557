#pragma once
// throttle-collector as a child process: started with its arguments, its first line (the address
// it listens on) read from stdout, its stderr kept in a file for the messages.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tc::collector::test {

/// build/<preset>/collector/throttle-collector beside this test's build folder, or
/// $TC_COLLECTOR.
std::string collectorPath();

/// build/<preset>/collector/throttle-leaderboard, or $TC_LEADERBOARD.
std::string leaderboardPath();

class CollectorProcess {
 public:
  /// Starts the collector; `stderrFile` receives its diagnostics.
  CollectorProcess(const std::vector<std::string>& args, const std::filesystem::path& stderrFile);
  /// Starts `executable` (a server that prints the same "listening on" line).
  CollectorProcess(const std::string& executable, const std::vector<std::string>& args,
                   const std::filesystem::path& stderrFile);
  /// Kills it (SIGKILL) if still running.
  ~CollectorProcess();
  CollectorProcess(const CollectorProcess&) = delete;
  CollectorProcess& operator=(const CollectorProcess&) = delete;

  /// The port from the "listening on" line, waiting up to `seconds`; nothing when the process
  /// ended first or said something else.
  std::optional<int> waitForPort(double seconds = 30);
  void signal(int sig);
  /// Waits for the end; the exit status, or 128 + signal.
  int wait();
  /// Everything it wrote to stderr so far.
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::filesystem::path stderrFile_;
  std::optional<int> status_;
};

}  // namespace tc::collector::test

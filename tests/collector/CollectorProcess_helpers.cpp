/*
 * Runs a server executable as a child and follows it from start to exit. The constructor spawns it
 * with stdout on a pipe and stderr in a file; waitForPort() reads the pipe until the server names
 * its port, and errors() reads the file. The child's pid and its stored exit status are shared
 * state: once wait() has reaped the child, signal() does nothing and wait() returns the stored
 * value.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/ChildProcess.h"
#include "tests/collector/CollectorProcess.h"

namespace tc::collector::test {

std::string collectorPath() {
  return tc::test::builtExecutable("TC_COLLECTOR", "collector/throttle-collector");
}

std::string leaderboardPath() {
  return tc::test::builtExecutable("TC_LEADERBOARD", "collector/throttle-leaderboard");
}

CollectorProcess::CollectorProcess(const std::vector<std::string>& args,
                                   const std::filesystem::path& stderrFile)
    : CollectorProcess(collectorPath(), args, stderrFile) {}

CollectorProcess::CollectorProcess(const std::string& executable, const std::vector<std::string>& args,
                                   const std::filesystem::path& stderrFile)
    : stderrFile_(stderrFile) {
  std::vector<std::string> all = {executable};
  all.insert(all.end(), args.begin(), args.end());
  // O_APPEND keeps what an earlier process wrote when several are started with the same stderr
  // file.
  const tc::test::PipedChild child =
      tc::test::spawnPiped(std::move(all), stderrFile_.string(), O_WRONLY | O_CREAT | O_APPEND);
  pid_ = child.pid;
  out_ = child.out;
}

CollectorProcess::~CollectorProcess() {
  if (pid_ > 0 && !status_) {
    // The kill is followed by wait() so that the child is reaped and leaves no zombie.
    signal(SIGKILL);
    wait();
  }
  if (out_ >= 0) ::close(out_);
}

// Reads one byte at a time, with polls of at most 100 ms so the deadline holds when the child is
// silent. End of output or a read error gives nothing at once.
std::optional<int> CollectorProcess::waitForPort(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string line;
  while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    const ssize_t n = ::read(out_, &c, 1);
    if (n <= 0) return std::nullopt;
    if (c != '\n') {
      line += c;
      continue;
    }
    std::smatch m;
    static const std::regex listening(R"(listening on http://[^ ]*:(\d+)/)");
    if (std::regex_search(line, m, listening)) return std::stoi(m[1]);
    line.clear();
  }
  return std::nullopt;
}

void CollectorProcess::signal(int sig) {
  // After reaping, the system may give the pid to another process, so no signal is sent once the
  // status is known.
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

int CollectorProcess::wait() {
  // A child can be reaped only once, so later calls get the stored status.
  if (status_) return *status_;
  if (pid_ <= 0) return -1;
  status_ = tc::test::reap(pid_);
  return *status_;
}

std::string CollectorProcess::errors() const {
  std::ifstream in(stderrFile_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tc::collector::test

/*
 * Runs the game as a child process and turns its output into parsed trace lines. readSome() alone
 * reads the pipe; readUntil(), waitFor() and wait() loop over it while lines_ grows. fd_ turns -1
 * at end of output and status_ is set once the child is reaped, which tells later calls and the
 * destructor what is left to do.
 */
#include "support/game/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/ChildProcess.h"

namespace tc::test {

std::string throttlePath() {
  return builtExecutable("TC_THROTTLE", "app/throttle");
}

bool longRunsEnabled() {
  const char* v = std::getenv("TC_LONG");
  return v && std::string(v) == "1";
}

int envInt(const char* name, int def) {
  const char* v = std::getenv(name);
  // Unset or empty gives def, but text that is not a number gives 0.
  return v && *v ? std::atoi(v) : def;
}

GameProcess::GameProcess(const std::vector<std::string>& args) {
  // stdbuf execs the game in its own process, so a signal to that pid reaches the game.
  std::vector<std::string> all = {"/usr/bin/stdbuf", "-oL", throttlePath(), "--headless", "--trace", "-"};
  all.insert(all.end(), args.begin(), args.end());
  const PipedChild child = spawnPiped(std::move(all), "/dev/null", O_WRONLY, /*ignoreFileSizeSignal=*/true);
  pid_ = child.pid;
  fd_ = child.out;
}

GameProcess::~GameProcess() {
  if (pid_ > 0 && !status_) {
    // Killed first because wait() reads until the output closes, which could take as long as the
    // game runs.
    kill();
    wait();
  }
  if (fd_ >= 0) ::close(fd_);
}

bool GameProcess::readSome(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0) return errno == EINTR;
  // A timeout still returns true: false means the output has ended or failed, not that nothing
  // arrived.
  if (ready == 0) return true;
  char buf[8192];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // A read can stop mid-line. With "A\nB" buffered, A is parsed and B stays until its newline
  // comes. Lines that are not JSON are dropped.
  partial_.append(buf, static_cast<std::size_t>(n));
  std::size_t start = 0;
  for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1) {
    auto j = nlohmann::json::parse(partial_.begin() + static_cast<long>(start),
                                   partial_.begin() + static_cast<long>(nl), nullptr, false);
    if (!j.is_discarded()) lines_.push_back(std::move(j));
  }
  partial_.erase(0, start);
  return true;
}

bool GameProcess::readUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fd_ >= 0;
    if (!readSome(static_cast<int>(left.count()))) return false;
  }
}

std::optional<nlohmann::json> GameProcess::waitFor(const std::string& kind, const std::string& field,
                                                   const std::string& text,
                                                   std::chrono::steady_clock::time_point deadline) {
  // Starts from the first stored line, so a match read earlier returns at once, even with the
  // deadline past.
  std::size_t seen = 0;
  bool open = true;
  for (;;) {
    for (; seen < lines_.size(); ++seen) {
      const auto& l = lines_[seen];
      // The field is searched in its JSON form, so strings carry quotes and escapes, and the
      // number 12 matches "1".
      if (l.value("kind", "") == kind && l.contains(field) && l[field].dump().find(text) != std::string::npos)
        return l;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!open || left.count() <= 0) return std::nullopt;
    open = readSome(static_cast<int>(std::min<long>(left.count(), 100)));
  }
}

void GameProcess::kill() {
  if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
}

int GameProcess::wait() {
  if (status_) return *status_;
  while (readSome(1000)) {
  }
  // A child can be reaped only once, so the result is kept for later calls.
  status_ = reap(pid_);
  return *status_;
}

}  // namespace tc::test

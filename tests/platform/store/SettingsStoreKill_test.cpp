#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "StoreTestDir.h"
#include "platform/store/SettingsStore.h"

namespace tc {
namespace {

/// Runs in the forked child: loads the store, then counts up for ever, saving after every step
/// and reporting each completed save's number on `fd`. Never returns.
[[noreturn]] void countAndSave(const std::filesystem::path& dir, int fd) {
  try {
    SettingsStore store(dir);
    int n = store.getInt("counter");
    for (;;) {
      ++n;
      store.setInt("counter", n);
      if (store.save() && ::write(fd, &n, sizeof n) != sizeof n) ::_exit(4);
    }
  } catch (...) {
    ::_exit(3);
  }
}

/// The save numbers a child reports through a pipe.
class Reports {
 public:
  explicit Reports(int fd) : fd_(fd) {}

  /// Waits up to `timeout` for the first report; false if none came (or the pipe closed).
  bool waitForFirst(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    while (bytes_.size() < sizeof(int)) {
      const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !readSome()) return false;
    }
    return true;
  }

  /// Reads until the pipe closes (the child is gone) and returns the last number, or `fallback`.
  int last(int fallback) {
    while (readSome()) {
    }
    if (bytes_.size() < sizeof(int)) return fallback;
    int value = 0;
    std::memcpy(&value, bytes_.data() + (bytes_.size() / sizeof(int) - 1) * sizeof(int), sizeof(int));
    return value;
  }

 private:
  bool readSome() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes_.insert(bytes_.end(), buffer, buffer + n);
      return true;
    }
  }

  int fd_;
  std::vector<char> bytes_;
};

// A process killed at any moment, mid-save included, leaves a file that loads and holds at least
// every value it had reported as saved, and at most the one save it did not get to report.
TEST(SettingsStoreKill, SurvivesKillsAtRandomMoments) {
  test::StoreTestDir dir;
  std::mt19937 rng(20240601);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int value = 0;
  int kills = 0;
  int savesSeen = 0;
  for (; kills < 200 && std::chrono::steady_clock::now() < deadline; ++kills) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      countAndSave(dir.path(), fds[1]);
    }
    ::close(fds[1]);
    Reports reports(fds[0]);
    // Every other kill comes only once the child has saved, so that most land amid a run of saves
    // however slow the disk; the rest may also hit start-up and loading.
    if (kills % 2 == 0) {
      EXPECT_TRUE(reports.waitForFirst(std::chrono::seconds(30))) << "kill " << kills;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    const int reported = reports.last(value);
    ::close(fds[0]);
    savesSeen += reported - value;

    std::vector<std::string> errors;
    SettingsStore store(dir.path(), [&](const std::string& level, const std::string& text) {
      if (level == "error") errors.push_back(text);
    });
    ASSERT_TRUE(errors.empty()) << "kill " << kills << ": " << errors.front();
    const int loaded = store.getInt("counter");
    ASSERT_GE(loaded, reported) << "kill " << kills << " lost a reported save";
    ASSERT_LE(loaded, reported + 1) << "kill " << kills;
    value = loaded;
  }
  EXPECT_GE(kills, 20) << "too few kills before the deadline";
  EXPECT_GE(savesSeen, kills / 2) << "children hardly got to save: the kills did not land mid-save";
}

}  // namespace
}  // namespace tc

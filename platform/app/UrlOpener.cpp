/*
 * Opens web addresses by starting a launcher program as a child process. An address is checked,
 * handed to the launcher, optionally waited for, and reported to the observer; launchers still
 * running are kept in a list and reaped by later calls. Addresses that were refused or whose
 * launcher failed gather in a bounded list until taken. All of this lives in one process-wide
 * state behind a mutex, and the helpers named "Locked" expect it to be held.
 */
#include "platform/app/UrlOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/WebAddress.h"

extern char** environ;

namespace tc {

namespace {

// A launcher not yet reaped, with its address kept so that a late failure can still be attributed.
struct Child {
  pid_t pid;
  std::string url;
};

struct OpenerState {
  std::mutex mutex;
  UrlOpener::Observer observer;
  std::string launcher;
  std::vector<Child> children;
  std::deque<std::string> failed;
  // Zero or less means open() returns without waiting for the launcher.
  double waitSeconds = 0.0;
};

// Drops the oldest entries beyond the limit. The caller holds the lock.
void addFailed(OpenerState& s, const std::string& url) {
  s.failed.push_back(url);
  while (s.failed.size() > UrlOpener::kMaxFailures) s.failed.pop_front();
}

OpenerState& state() {
  static OpenerState s;
  return s;
}

// The result is always false, so a caller can report a reason and fail in one statement; `why` may
// be null.
bool refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

/// Reaps exited children, noting the addresses whose launcher failed; caller holds the lock.
int reapLocked(OpenerState& s) {
  auto exited = [&s](const Child& c) {
    int status = 0;
    const pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) addFailed(s, c.url);
    // A result of 0 means still running, so the child stays. ECHILD means it is no longer ours to
    // wait for: it is dropped without counting as a failure.
    return r == c.pid || (r < 0 && errno == ECHILD);
  };
  s.children.erase(std::remove_if(s.children.begin(), s.children.end(), exited), s.children.end());
  return static_cast<int>(s.children.size());
}

// A launcher set in code wins over the environment variable, which wins over xdg-open; an empty
// value counts as unset in both.
std::string launcherLocked(const OpenerState& s) {
  if (!s.launcher.empty()) return s.launcher;
  const char* env = std::getenv("TC_URL_LAUNCHER");
  return env && *env ? env : "xdg-open";
}

/// Starts `program url` with stdin and stdout on /dev/null (a trace may be going to stdout),
/// default signal handling and its own process group, so the terminal's Ctrl-C stays ours.
bool spawn(const std::string& program, const std::string& url, pid_t& pid, std::string* why) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attr);
  // A spawned program inherits blocked and ignored signals, so the mask is emptied and every
  // signal is put back to its default.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  // The mask, defaults and group set above take effect only through these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // argv wants writable strings, hence the copies. No shell is involved, so the address arrives as
  // a single argument whatever characters it holds.
  std::string arg0 = program, arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno isn't consulted.
  if (rc != 0) return refuse(why, "cannot start '" + program + "': " + std::strerror(rc));
  return true;
}

// Running also stands for a launcher that wasn't waited for.
enum class Waited { Succeeded, Failed, Running };

/// Waits up to `seconds` for the launcher `pid` to exit, reaping it when it does; on failure puts
/// the reason in *why. A launcher still running is left for the caller to keep and reap later.
Waited waitForExit(pid_t pid, double seconds, std::string* why) {
  // A steady clock keeps changes to the system time from stretching or cutting the wait. The child
  // is polled before the deadline is tested, so it is checked at least once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Waited::Succeeded;
      refuse(why, WIFEXITED(status) ? "the launcher failed with status " + std::to_string(WEXITSTATUS(status))
                                    : std::string("the launcher was killed"));
      return Waited::Failed;
    }
    if (r < 0) return Waited::Succeeded;  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= deadline) return Waited::Running;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

void UrlOpener::setWaitForExit(double seconds) {
  std::lock_guard lock(state().mutex);
  state().waitSeconds = seconds;
}

bool UrlOpener::isOpenable(std::string_view url, std::string* why) {
  return isWebAddress(url, kMaxLength, why);
}

bool UrlOpener::open(const std::string& url, std::string* why) {
  std::string reason;
  bool opened = isOpenable(url, &reason);
  Observer observer;
  {
    std::lock_guard lock(state().mutex);
    // Collects launchers that ended since the last call, so they don't pile up as zombies.
    reapLocked(state());
    if (opened) {
      const std::string program = launcherLocked(state());
      pid_t pid = 0;
      opened = spawn(program, url, pid, &reason);
      // With no wait configured the result stays Running, and a successful start counts as opened.
      const Waited w = opened && state().waitSeconds > 0.0 ? waitForExit(pid, state().waitSeconds, &reason)
                                                           : Waited::Running;
      if (w == Waited::Failed) opened = false;
      // Only an unreaped launcher is kept; one that finished during the wait is already reaped,
      // and its failure is recorded once, below.
      if (opened && w == Waited::Running) state().children.push_back({pid, url});
    }
    if (!opened) addFailed(state(), url);
    // Copied under the lock, so a concurrent setObserver can't replace it during the call.
    observer = state().observer;
  }
  // Outside the lock: the observer may itself ask to open something.
  if (observer) observer(url, opened);
  if (!opened && why) *why = reason;
  return opened;
}

void UrlOpener::setObserver(Observer observer) {
  std::lock_guard lock(state().mutex);
  state().observer = std::move(observer);
}

// An empty program goes back to the environment variable or the default.
void UrlOpener::setLauncher(std::string program) {
  std::lock_guard lock(state().mutex);
  state().launcher = std::move(program);
}

std::string UrlOpener::launcher() {
  std::lock_guard lock(state().mutex);
  return launcherLocked(state());
}

std::vector<std::string> UrlOpener::takeFailures() {
  std::lock_guard lock(state().mutex);
  // Reaping first brings in launchers that failed since the last call. The list is then emptied,
  // so each failure is handed out once.
  reapLocked(state());
  std::vector<std::string> out(state().failed.begin(), state().failed.end());
  state().failed.clear();
  return out;
}

// Returns how many launchers are still running; failures found here wait for takeFailures.
int UrlOpener::reapChildren() {
  std::lock_guard lock(state().mutex);
  return reapLocked(state());
}

}  // namespace tc

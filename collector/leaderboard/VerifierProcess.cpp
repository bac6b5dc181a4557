/*
 * Runs one verifier as a child process and sorts how it ended into an Outcome. The parent prepares
 * the folder, arguments and environment, forks, and then polls for the child's exit, a cancel or
 * the deadline. The child redirects its output, limits and confines itself, and only then executes
 * the game. Afterwards the parent reads the log, and the report and ghost if the child exited by
 * itself, before it removes the folder.
 */
#include "collector/leaderboard/VerifierProcess.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tc::collector::leaderboard {
namespace fs = std::filesystem;
namespace {

// At most `most` bytes, so a huge file cannot fill the server's memory. A file that cannot be
// opened gives an empty string, just like an empty one.
std::string readFile(const fs::path& p, std::size_t most) {
  std::ifstream in(p, std::ios::binary);
  std::string out;
  if (!in) return out;
  out.resize(most);
  in.read(out.data(), static_cast<std::streamsize>(most));
  // A file shorter than `most` ends the read early; gcount() is what really arrived, so the
  // padding is cut off.
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// Newer than some systems' kernel headers; the values are the kernel's ABI.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

/// The kernel's Landlock version, 0 without it.
int landlockAbi() {
  // With the version flag, a null attribute and size 0, the call returns the version number and no
  // descriptor. An error is negative and becomes 0.
  const long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return v > 0 ? static_cast<int>(v) : 0;
}

/// Every way of changing the file system that Landlock of version `abi` can refuse.
std::uint64_t writeAccess(int abi) {
  std::uint64_t a = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
                    LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                    LANDLOCK_ACCESS_FS_MAKE_SYM;
  // Added by version because a kernel refuses a ruleset naming rights it does not know. Version 1
  // gets neither of these two, version 2 the first, version 3 both.
  if (abi >= 2) a |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) a |= LANDLOCK_ACCESS_FS_TRUNCATE;
  return a;
}

/// From here on this process and what it starts may change files beneath `dir` only (reading
/// stays as it was). False when the kernel refused.
bool confineWritesTo(const char* dir, int abi) {
  landlock_ruleset_attr attr{};
  // Handled rights are denied wherever no rule grants them. Read rights are not listed, so reading
  // is left alone.
  attr.handled_access_fs = writeAccess(abi);
  const int rules = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (rules < 0) return false;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = attr.handled_access_fs;
  beneath.parent_fd = ::open(dir, O_PATH | O_CLOEXEC);
  // The order matters: without extra privileges the kernel accepts restrict_self only once
  // no_new_privs is set. Both last through execve, so they bind the game as well.
  const bool ok = beneath.parent_fd >= 0 &&
                  ::syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0 &&
                  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                  ::syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  if (beneath.parent_fd >= 0) ::close(beneath.parent_fd);
  ::close(rules);
  // Closing the descriptors does not lift the restriction, which now belongs to the process.
  return ok;
}

/// Only async-signal-safe calls between fork and execve: everything is prepared before.
[[noreturn]] void becomeVerifier(const char* dir, const char* log, char* const* argv, char* const* envp,
                                 const VerifierLimits& limits, int abi) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // `dir` and `log` are used again after this, so both must be absolute; a relative workRoot would
  // be looked up inside the new folder.
  if (::chdir(dir) != 0) ::_exit(126);
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Once the two are copied onto 0, 1 and 2, everything from 3 up is closed, so the game inherits
  // none of the server's sockets or files.
  if (in < 0 || out < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::closefrom(3);
  const auto limit = [](int what, rlim_t n) {
    // Soft and hard limit alike, so the game cannot raise its own bound again.
    const rlimit r{n, n};
    ::setrlimit(what, &r);
  };
  // 0 means unbounded and must be skipped: set as a limit, it would leave no address space at all.
  if (limits.memoryBytes) limit(RLIMIT_AS, limits.memoryBytes);
  limit(RLIMIT_FSIZE, limits.fileBytes);
  // CPU time adds up over threads. 60000 ms gives 62 s, which one busy thread does not reach
  // before the wall limit, while four reach it after about 16 s.
  limit(RLIMIT_CPU, static_cast<rlim_t>(limits.time.count() / 1000 + 2));
  limit(RLIMIT_NOFILE, 256);
  limit(RLIMIT_CORE, 0);
  if (abi > 0 && !confineWritesTo(dir, abi))
    ::_exit(126);  // a kernel that has it but refused: never unconfined
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

bool VerifierProcess::sandboxed() {
  return landlockAbi() > 0;
}

// Blocks the caller until the child has ended and been reaped. Failing to make the folder or to
// fork is reported as NoReport with a detail.
VerifierProcess::Outcome VerifierProcess::run(const std::string& verifier, const std::string& contentDir,
                                              std::string_view replay, const VerifierLimits& limits,
                                              const fs::path& workRoot, const std::atomic<bool>* cancel) {
  Outcome o;
  // mkdtemp writes the chosen name over the X's in place, so `pattern` is the folder's path from
  // then on.
  std::string pattern = (workRoot / "verify-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    o.detail = "cannot make a folder under " + workRoot.string();
    return o;
  }
  const fs::path dir = pattern;
  const std::string replayFile = (dir / "run.tcr").string(), report = (dir / "report.json").string(),
                    ghost = (dir / "run.ghost").string(), data = (dir / "data").string(),
                    log = (dir / "log.txt").string();
  {
    // The inner scope closes the file, which puts the whole replay on disk before the child can
    // open it.
    std::ofstream f(replayFile, std::ios::binary);
    f.write(replay.data(), static_cast<std::streamsize>(replay.size()));
  }
  std::error_code ec;
  fs::create_directory(data, ec);
  std::vector<std::string> args = {verifier, "--verify-replay", replayFile, "--verify-report",
                                   report,   "--ghost-out",     ghost,      "--data-dir",
                                   data,     "--content",       contentDir};
  std::vector<std::string> env = {"HOME=" + dir.string(),           "TMPDIR=" + dir.string(),
                                  "XDG_DATA_HOME=" + dir.string(),  "XDG_CONFIG_HOME=" + dir.string(),
                                  "XDG_CACHE_HOME=" + dir.string(), "SDL_AUDIODRIVER=dummy",
                                  "SDL_VIDEODRIVER=dummy",          "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of `args` and `env`, which must not change until the
  // child has called execve. They are built here because the child of a threaded process must not
  // allocate.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Asked once per server process, and in the parent, so the child need not initialise a static.
  static const int abi = landlockAbi();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) becomeVerifier(pattern.c_str(), log.c_str(), argv.data(), envp.data(), limits, abi);
  int status = 0;
  bool killed = false, cancelled = false;
  if (pid < 0) {
    o.detail = "cannot start a verifier process";
  } else {
    ::setpgid(pid, pid);  // also here, so the kill below cannot miss a child not yet in its group
    const auto deadline = start + limits.time;
    // The pause doubles from 1 ms through 2, 4, 8 and 16 to 20 ms and stays there: short runs are
    // noticed quickly, long ones cost little, and a cancel waits about 20 ms at most.
    for (auto wait = std::chrono::milliseconds(1);;) {
      // Looked at before cancel and deadline, so a child that has already ended keeps its result.
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (cancel && cancel->load()) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        cancelled = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        killed = true;
        break;
      }
      std::this_thread::sleep_for(wait);
      wait = std::min(wait * 2, std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);  // whatever it left behind in its group
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string said = readFile(log, 64 * 1024);
  if (said.size() > 400) said = said.substr(said.size() - 400);
  // Tested before the signal case, because a child killed here also shows up as ended by a signal.
  if (cancelled) {
    o.end = End::Cancelled;
    o.detail = "cancelled";
  } else if (killed) {
    o.end = End::OverLimit;
    o.detail = "killed after " + std::to_string(limits.time.count()) + " ms: " + said;
  } else if (pid > 0 && WIFSIGNALED(status)) {
    o.end = End::OverLimit;
    o.detail = "ended by signal " + std::to_string(WTERMSIG(status)) + ": " + said;
  } else if (pid > 0) {
    const std::string text = readFile(report, 64 * 1024);
    // Parsing without exceptions: a missing, broken or cut-off report gives a discarded value, and
    // the end stays NoReport.
    o.report = nlohmann::json::parse(text, nullptr, false);
    // The report decides and not the exit status, which only goes into the detail.
    if (!o.report.is_discarded() && o.report.is_object()) {
      o.end = End::Report;
      o.ghost = readFile(ghost, 16u << 20);
    } else {
      o.report = nullptr;
    }
    o.detail = "exit status " + std::to_string(WEXITSTATUS(status)) + ": " + said;
  }
  // The error code form does not throw, so a folder that cannot be removed does not cost the
  // outcome.
  fs::remove_all(dir, ec);
  return o;
}

}  // namespace tc::collector::leaderboard

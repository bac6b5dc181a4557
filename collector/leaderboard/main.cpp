// throttle-leaderboard: time-trial runs verified by riding them again, ranked and served.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "collector/CollectorOptions.h"
#include "collector/leaderboard/LeaderboardOptions.h"
#include "collector/leaderboard/LeaderboardServer.h"

using namespace tc::collector;
using namespace tc::collector::leaderboard;

namespace {

/// The hash a game build gives a content folder (`--content-hash`), run without a shell.
std::optional<std::uint64_t> askContentHash(const std::string& exe, const std::string& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t acts;
  posix_spawn_file_actions_init(&acts);
  // The child's standard output becomes the pipe, and its errors are dropped so they cannot mix
  // with the hash.
  posix_spawn_file_actions_adddup2(&acts, fds[1], 1);
  posix_spawn_file_actions_addclose(&acts, fds[0]);
  posix_spawn_file_actions_addopen(&acts, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {exe, "--content-hash", "--content", dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An empty environment: the game sees nothing of the server's variables.
  char* envp[] = {nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &acts, nullptr, argv.data(), envp);
  // The parent's copy of the write end is closed next; while it stayed open, the read loop would
  // never see the end of the output.
  posix_spawn_file_actions_destroy(&acts);
  ::close(fds[1]);
  std::string out;
  char buf[256];
  // Nothing is read if the spawn failed. Otherwise it reads until the child closes its output or
  // about 4 KiB have come, far more than a valid answer.
  for (ssize_t n; rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0 && out.size() < 4096;)
    out.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  // A child that was started is reaped here, and its output counts only after a normal exit with
  // status 0.
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Exactly 16 lower-case hex digits are 64 bits, so stoull can neither fail nor overflow:
  // "00000000000000ff" gives 255, while "ff" or upper-case digits are refused.
  if (out.size() != 16 || out.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return std::stoull(out, nullptr, 16);
}

std::string defaultName() {
  // Zeroed and filled to one byte less than its size, so a cut-off host name still ends in a zero.
  // The process id tells apart two servers on one host.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return std::string(host) + ":" + std::to_string(::getpid());
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  const auto options = parseLeaderboardOptions(argc, argv, status);
  if (!options) return status;
  const char* me = "throttle-leaderboard: ";

  KeyRing keys;
  try {
    keys = KeyRing::load(options->keysFile);
  } catch (const std::exception& e) {
    std::cerr << me << e.what() << "\n";
    return kExitKeys;
  }
  Verifiers verifiers;
  for (const std::string& v : options->verifiers) {
    // Split at the first '=', so the path may contain others.
    const auto eq = v.find('=');
    // Absolute: a verification runs in a folder of its own.
    const std::string version = v.substr(0, eq), path = std::filesystem::absolute(v.substr(eq + 1)).string();
    if (::access(path.c_str(), X_OK) != 0) {
      std::cerr << me << "--verifier " << version << ": " << path << " is not an executable\n";
      return kExitUsage;
    }
    // A version given twice keeps the later path.
    verifiers.byVersion[version] = path;
  }
  for (const std::string& given : options->content) {
    const std::string dir = std::filesystem::absolute(given).lexically_normal().string();
    // The first version in string order hashes every folder, so byVersion must hold an entry by
    // now. Asking the game itself gives the keys that replays are looked up by.
    const auto hash = askContentHash(verifiers.byVersion.begin()->second, dir);
    if (!hash) {
      std::cerr << me << "--content " << dir << ": the verifier could not hash it\n";
      return kExitUsage;
    }
    verifiers.content[*hash] = dir;
    std::fprintf(stderr, "%scontent %016llx: %s\n", me, static_cast<unsigned long long>(*hash), dir.c_str());
  }
  std::unique_ptr<RunStore> store;
  try {
    store = openRunStore(options->db);
  } catch (const std::exception& e) {
    std::cerr << me << e.what() << "\n";
    return kExitStore;
  }

  // Blocked before the worker and stopper threads exist, because a new thread inherits the mask:
  // the signals then stay pending for sigwait below instead of ending the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Worker threads log too, and the lock keeps their lines whole.
  std::mutex logMutex;
  auto log = [&](const std::string& line) {
    std::lock_guard lk(logMutex);
    std::cerr << me << line << "\n";
  };
  PoolSettings pool;
  pool.workers = options->workers;
  pool.limits.time = std::chrono::seconds(options->verifySeconds);
  // Widened before the shift, as 4096 MB is 2^32 bytes and would not fit in 32 bits.
  pool.limits.memoryBytes = static_cast<std::uint64_t>(options->verifyMemoryMb) << 20;
  // Absolute, because the child changes into its own folder before it uses the path again.
  pool.workRoot = std::filesystem::absolute(options->workDir);
  pool.owner = options->name.empty() ? defaultName() : options->name;
  pool.lease = std::chrono::seconds(options->leaseSeconds);
  ServerLimits limits;
  limits.runsPerInstall = options->runsPerInstall;
  limits.requestsPerAddress = options->requestsPerAddress;

  // The pool and the server need each other. The callback refers to this still empty pointer,
  // which is fine only because no worker runs before workers.start(), when the server is in place.
  std::unique_ptr<LeaderboardServer> server;
  VerifierPool workers(
      *store, verifiers, pool, [&](const Job& j, const Verdict& v) { server->verdictStored(j, v); }, log);
  server = std::make_unique<LeaderboardServer>(*store, std::move(keys), verifiers, workers, limits);
  server->setLogSink(log);
  int port = 0;
  try {
    // Bound before the workers start, so a server that cannot listen exits without having claimed
    // a job.
    port = server->bind(options->host, options->port);
  } catch (const std::exception& e) {
    std::cerr << me << e.what() << "\n";
    return kExitListen;
  }
  if (!VerifierProcess::sandboxed())
    log("this kernel has no Landlock: a verification's writes are kept in its folder by its working folder, "
        "data folder and environment only");
  workers.start();
  // An IPv6 address needs brackets in front of a port: "::1" becomes "[::1]".
  const std::string host =
      options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
  std::cout << me << "listening on http://" << host << ":" << port << tc::sdk::wire::board::kRunsPath
            << std::endl;

  // An ordinary thread waits for the signal, so it may call stop(), which a signal handler could
  // not do freely.
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server->stop();
  });
  server->run();
  // If run() returned without a signal, the stopper still sits in sigwait and join() would hang;
  // this releases it. SIGTERM is blocked, so it does not end the process.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  // Stopped once requests are no longer served and before the summary, so the verdict count
  // printed is final.
  workers.stop();
  std::cerr << me << "stopped after " << server->taken() << " runs taken in, " << workers.verdicts()
            << " verdicts, " << server->refused() << " refused\n";
  return kExitOk;
}

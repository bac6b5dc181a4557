/*
 * Brings up a private PostgreSQL server and hands out databases on it. Starting one finds the
 * installed binaries, runs initdb to its end in a temporary folder, then launches the server and
 * tries to connect until it answers. Both programs go through one fork-and-exec helper, which
 * gives up root where the tests have it and sends their output to a common log. The server's
 * process id and its folder belong together: stopping ends the process first and removes the
 * folder after.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/collector/PostgresServer.h"

namespace tc::test {
namespace fs = std::filesystem;
namespace {

// Filled by startNew() when it finds no binaries, and empty until then, so the reason is worth
// reading only after a start came back null.
std::string unavailable;

/// The newest installed server's bin folder (Debian keeps one per major version), or empty.
fs::path findServerBin() {
  fs::path best;
  int bestVersion = -1;
  std::error_code ec;
  // With the error code a missing folder yields an empty range instead of an exception, and the
  // function returns an empty path.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "postgres")) continue;
    // Compared as numbers, since as text "9" would sort after "15". A folder whose name is no
    // number counts as 0 and is still taken if there is nothing better.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) {
      bestVersion = version;
      best = bin;
    }
  }
  return best;
}

struct RunAs {
  bool drop = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

RunAs unprivilegedUser() {
  RunAs who;
  if (::geteuid() != 0) return who;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) throw std::runtime_error("tests run as root and there is no user 'nobody' to run PostgreSQL as");
  who.drop = true;
  who.uid = pw->pw_uid;
  who.gid = pw->pw_gid;
  return who;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Forks and runs `args` as `who`, output to `log`. With `dieWithParent` the child gets SIGQUIT (the
/// server's immediate shutdown) when this process ends, however it ends.
pid_t spawn(const std::vector<std::string>& args, const RunAs& who, const fs::path& log, bool dieWithParent) {
  // Built before the fork because allocating memory in the child is not async-signal-safe. The
  // pointers refer to the strings in `args`, which outlive the exec.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  // Appending lets initdb and the server share one log. The close-on-exec flag is not copied by
  // dup2, so the program keeps its output but not this extra descriptor.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + log.string());
  if (who.drop && ::fchown(fd, who.uid, who.gid) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot hand " + log.string() + " to the server's user");
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fd);
    throw std::runtime_error("cannot fork");
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // The groups go first: once setuid has given up root, the process may no longer change them.
    // _exit leaves without running the exit handlers or flushing the buffers inherited from the
    // test process.
    if (who.drop && (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0))
      _exit(126);
    // Set after the change of user, which clears it.
    if (dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent)) _exit(125);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(fd);
  return pid;
}

}  // namespace

const std::string& PostgresServer::unavailableReason() {
  return unavailable;
}

std::unique_ptr<PostgresServer> PostgresServer::startNew(bool durable) {
  const fs::path bin = findServerBin();
  if (bin.empty()) {
    unavailable = "PostgreSQL server binaries not found under /usr/lib/postgresql/*/bin (package postgresql)";
    // CI installs the server (tools/setup.sh): there a missing one is a fault, not a skip.
    if (const char* ci = std::getenv("CI"); ci && *ci) {
      throw std::runtime_error(unavailable + ", and CI must run these tests");
    }
    return nullptr;
  }
  // Owned before start() runs, so that if it throws, the destructor still ends the server and
  // removes the folder.
  std::unique_ptr<PostgresServer> s(new PostgresServer);
  s->start(bin, durable);
  return s;
}

PostgresServer* PostgresServer::shared() {
  // Initialised once, even with several threads calling. A null result is kept for good, while an
  // exception leaves it unset and the next call tries again.
  static const std::unique_ptr<PostgresServer> server = startNew(false);
  return server.get();
}

void PostgresServer::start(const fs::path& bin, bool durable) {
  const RunAs who = unprivilegedUser();
  // The server's user must reach its folder: a TMPDIR inside root's home would not do.
  const fs::path& dir = dir_.emplace("tc-pg", who.drop ? fs::path("/tmp") : fs::temp_directory_path()).path();
  if (who.drop && ::chown(dir.c_str(), who.uid, who.gid) != 0) {
    throw std::runtime_error("cannot hand " + dir.string() + " to the server's user");
  }
  const fs::path data = dir / "data";
  const fs::path log = dir / "server.log";

  const pid_t init = spawn({(bin / "initdb").string(), "-D", data.string(), "-U", "tc", "-A", "trust", "-E",
                            "UTF8", "--no-sync", "--no-instructions"},
                           who, log, false);
  int status = 0;
  ::waitpid(init, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("initdb failed:\n" + readAll(log));
  }
  // Without fsync a test database would not survive a power cut, which it need not, and the
  // shared machine stays quiet.
  pid_ = spawn(
      {(bin / "postgres").string(), "-D", data.string(), "-k", dir.string(), "-c", "listen_addresses=", "-c",
       durable ? "fsync=on" : "fsync=off", "-c", "max_connections=60", "-p", "5432"},
      who, log, true);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    // Looks for an early exit before each attempt to connect, so a server that fails at once is
    // reported without waiting out the 60 s. The process is reaped by this call, and clearing pid_
    // keeps stop() from signalling a number that may be reused.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the PostgreSQL test server exited at start:\n" + readAll(log));
    }
    try {
      pqxx::connection c(adminUrl());
      return;
    } catch (const std::exception&) {
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      throw std::runtime_error("the PostgreSQL test server did not come up within 60 s:\n" + readAll(log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PostgresServer::~PostgresServer() {
  stop();
}

void PostgresServer::stop() {
  // Clearing pid_ makes a second call harmless, as when the destructor follows an explicit stop.
  // The wait ensures that the server no longer writes to the folder when it is removed.
  if (pid_ > 0) {
    ::kill(pid_, SIGQUIT);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  dir_.reset();
}

std::string PostgresServer::url(const std::string& database) const {
  // The host is a folder, which libpq takes as the place of the unix socket; the port is only part
  // of the socket's name, so servers in different folders do not clash. Needs dir_, hence not to
  // be called after stop().
  return "postgresql://tc@/" + database + "?host=" + dir_->str() + "&port=5432";
}

std::string PostgresServer::createDatabase() {
  // In process 812 the names run t812_0, t812_1 and so on; the leading letter makes them valid
  // without quotes.
  const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(nextDatabase_++);
  pqxx::connection c(adminUrl());
  // PostgreSQL refuses CREATE DATABASE inside a transaction block.
  pqxx::nontransaction tx(c);
  tx.exec("CREATE DATABASE " + name);
  return url(name);
}

}  // namespace tc::test

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace tc::test {

/// A throwaway PostgreSQL server for one test process: initdb into a temporary folder, the server
/// listening on a unix socket in that folder only (no TCP port), trust authentication for the one
/// superuser. When the tests run as root the server runs as the unprivileged user "nobody", since
/// PostgreSQL refuses to run as root. The server dies with the test process (parent-death signal),
/// so a crashed test leaves no server behind; the folder is removed by `stop`.
class PostgresServer {
 public:
  /// The one server of this process, started on first use; null when the server binaries are not
  /// installed (`unavailableReason` says why). Throws when they are there but the server fails to
  /// start, and in CI (CI set) when they are missing: a fault to report, not a reason to skip.
  static PostgresServer* shared();
  static const std::string& unavailableReason();

  /// A server of its own (null when the binaries are missing). `durable`: fsync on, as a real
  /// server runs (for benchmarks); the tests' shared server runs without it.
  static std::unique_ptr<PostgresServer> startNew(bool durable);

  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  /// A new, empty database on this server; returns its `postgresql://` address.
  std::string createDatabase();
  /// The address of the maintenance database "postgres".
  std::string adminUrl() const { return url("postgres"); }
  std::string url(const std::string& database) const;

  void stop();

 private:
  PostgresServer() = default;
  void start(const std::filesystem::path& bin, bool durable);

  std::optional<TempDir> dir_;
  pid_t pid_ = -1;
  int nextDatabase_ = 0;
};

}  // namespace tc::test

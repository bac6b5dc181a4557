#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wire/LeaderboardWire.h"

namespace tc::collector::leaderboard {

namespace board = sdk::wire::board;

/// A run as it arrives: the submission and where it came from. `rejectReason` set: refused before
/// any verification (other content or version, a damaged file), stored rejected, never queued.
struct IncomingRun {
  board::Submission run;
  std::string gameKey, address;
  std::int64_t receivedMs = 0;
  std::string rejectReason, rejectDetail;
};

/// A verification job as one server claimed it. The claim holds until `leaseUntilMs`; after that
/// another server may claim the run again, and this claim's verdict is no longer taken.
struct Job {
  std::string runId, buildVersion, replay;
  int level = 0, bike = 0;
  std::uint32_t claimedSteps = 0;
  int attempt = 0;    ///< how many times the run was claimed, this claim included
  std::string owner;  ///< the claiming server
};

/// What the verification found. Verified: ranked with `clockSteps` (the re-simulation's) and the
/// ghost track it rode; else rejected with `reason` (a board::reason code) and `detail`.
struct Verdict {
  bool verified = false;
  std::string reason, detail;
  std::uint32_t clockSteps = 0;
  std::string ghost;
};

/// A run's state as stored; level, bike and install to find its rank.
struct StoredStatus {
  board::RunStatus status;
  int level = 0, bike = 0;
  std::string installId;
  std::uint32_t clockSteps = 0;
  std::int64_t receivedMs = 0;
};

/// An install's best verified run on one board.
struct Best {
  board::Entry entry;  ///< rank left 0
  std::string installId;
  std::int64_t receivedMs = 0;
};

/// A refusal of a signed submission that never became a run (bad name, out of range, malformed).
struct Refusal {
  std::string gameKey, address, runId, installId, reason, detail;
  std::int64_t receivedMs = 0;
};

/// Where the leaderboard keeps runs, their verification jobs and verdicts: SQLite (one server
/// does all) or PostgreSQL (several servers share the jobs, each claimed with FOR UPDATE SKIP
/// LOCKED). Every value reaches the database as a bound parameter. Thread-safe. Throws
/// std::runtime_error when the database fails.
class RunStore {
 public:
  virtual ~RunStore() = default;

  enum class Taken { New, Known, IdOfAnotherInstall };
  /// Stores the run (queued with a job, or rejected at once when `rejectReason` is set); a run
  /// whose id is already stored is left as it was. `status` is the stored state.
  virtual Taken submit(const IncomingRun& in, StoredStatus& status) = 0;
  virtual std::optional<StoredStatus> status(const std::string& runId) = 0;
  virtual void refuse(const Refusal& r) = 0;

  /// The oldest job no claim holds (never claimed, or its lease ran out), claimed for `owner`
  /// until nowMs + leaseMs; the run is then "verifying".
  virtual std::optional<Job> claim(const std::string& owner, std::int64_t nowMs, std::int64_t leaseMs) = 0;
  /// Stores the verdict and ends the job, if `job` still holds its claim; false (nothing written)
  /// when the job was claimed again meanwhile.
  virtual bool finish(const Job& job, const Verdict& v, std::int64_t nowMs) = 0;
  /// Gives a claimed job back unfinished (its server stops): it is queued again at once, and the
  /// claim does not count against the run.
  virtual void release(const Job& job) = 0;
  /// Jobs not yet finished (queued or claimed).
  virtual std::int64_t pendingJobs() = 0;

  /// Each install's best verified run on a board, best first (ties: the earlier received).
  virtual std::vector<Best> bests(int level, int bike) = 0;
  /// The best verified run of each level over all bikes, in level order.
  virtual std::vector<board::Entry> records() = 0;
  /// The ghost track of a verified run; nothing when it has none.
  virtual std::optional<std::string> ghost(const std::string& runId) = 0;
};

/// SQLite for a file name, PostgreSQL for a postgres:// or postgresql:// address. Creates the
/// tables when missing. Throws std::runtime_error.
std::unique_ptr<RunStore> openRunStore(const std::string& db);

}  // namespace tc::collector::leaderboard

/*
 * Keeps runs, their verification jobs and verdicts in PostgreSQL over pooled connections. Each
 * call borrows a connection through a Lease and opens a transaction on it; submit, claim, finish
 * and release go through `retried`, the other calls use a single transaction directly. A run
 * enters by submit, which writes it together with its job; claim marks the job with an owner, an
 * attempt number and a lease; finish then deletes the job and writes the verdict, or release puts
 * it back. The board, record and ghost queries read verified runs only.
 */
#include "collector/leaderboard/PostgresRunStore.h"

#include <pqxx/pqxx>

#include "collector/leaderboard/RunSchema.h"
#include "collector/leaderboard/RunStoreRows.h"

namespace tc::collector::leaderboard {
namespace {

/// Held while the tables are created: servers that start together on an empty database take turns.
constexpr long long kTablesLock = 0x7463'6c62'7275'6e73;

// An empty string becomes SQL NULL, which is what pqxx makes of a null char pointer. The result
// points into `s`, so `s` must outlive the query call.
const char* nullable(const std::string& s) {
  return s.empty() ? nullptr : s.c_str();
}

/// Runs `body` in a transaction, again when the server reports a serialisation failure or a
/// deadlock (every body is safe to repeat: it commits whole or not at all).
template <typename F>
auto retried(pqxx::connection& c, F&& body) {
  // Five tries in all; the fifth failure goes to the caller. `tx` ends with the try block, so its
  // rollback is done before the next try opens a transaction on the same connection, which can
  // hold only one at a time. A body that returns without committing is rolled back.
  for (int attempt = 1;; ++attempt) {
    try {
      pqxx::work tx(c);
      return body(tx);
    } catch (const pqxx::transaction_rollback&) {
      if (attempt >= 5) throw;
    }
  }
}

// Reads the columns by position, so it must change together with kStatusSql. Until a verdict is
// stored, clock_steps is NULL and reads as 0; a NULL reason reads as an empty string.
StoredStatus statusRow(const pqxx::row& row, const std::string& id) {
  StoredStatus s;
  s.status.id = id;
  s.status.state = stateFromName(row[0].as<std::string>());
  s.status.reason = row[1].is_null() ? "" : row[1].as<std::string>();
  s.level = row[2].as<int>();
  s.bike = row[3].as<int>();
  s.installId = row[4].as<std::string>();
  s.clockSteps = row[5].is_null() ? 0 : static_cast<std::uint32_t>(row[5].as<std::int64_t>());
  s.receivedMs = row[6].as<std::int64_t>();
  return s;
}

constexpr char kStatusSql[] =
    "SELECT state, reason, level, bike, install_id, clock_steps, received_ms FROM lb_runs WHERE id = $1";

}  // namespace

/// A pooled connection for one call; a connection that failed is not given back.
class PostgresRunStore::Lease {
 public:
  explicit Lease(PostgresRunStore& s) : s_(s), c_(s.take()) {}
  ~Lease() {
    // An exception passing through the call drops the connection even if it is still open, and the
    // unique_ptr closes it. Callers declare the Lease before the transaction, so the transaction
    // has already ended when the connection goes back.
    if (c_ && c_->is_open() && !std::uncaught_exceptions()) s_.give(std::move(c_));
  }
  pqxx::connection& operator*() { return *c_; }

 private:
  PostgresRunStore& s_;
  std::unique_ptr<pqxx::connection> c_;
};

PostgresRunStore::PostgresRunStore(std::string url) : url_(std::move(url)) {
  Lease c(*this);
  pqxx::work tx(*c);
  // Must come before the first CREATE. The lock belongs to the transaction, so the commit, or the
  // rollback after a failure, frees it without an unlock call.
  tx.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kTablesLock) + ")");
  for (const char* sql : kRunTables) tx.exec(sql);
  tx.commit();
}

PostgresRunStore::~PostgresRunStore() = default;

std::unique_ptr<pqxx::connection> PostgresRunStore::take() {
  {
    // The lock covers only the list. Connecting happens after the block, so a slow connect does
    // not hold up threads that could reuse an idle connection or give one back.
    std::lock_guard lk(m_);
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  return std::make_unique<pqxx::connection>(url_);
}

void PostgresRunStore::give(std::unique_ptr<pqxx::connection> c) {
  std::lock_guard lk(m_);
  idle_.push_back(std::move(c));
}

RunStore::Taken PostgresRunStore::submit(const IncomingRun& in, StoredStatus& status) {
  Lease c(*this);
  const bool rejected = !in.rejectReason.empty();
  // Encoded outside `retried`, so a repeated transaction does not encode the replay again.
  const std::string replay = board::base64Encode(in.run.replay);
  // Stays empty for a queued run, which `nullable` stores as NULL: nothing is decided yet. A
  // rejected run is decided the moment it arrives.
  const std::string decided = rejected ? std::to_string(in.receivedMs) : std::string();
  return retried(*c, [&](pqxx::work& tx) {
    // ON CONFLICT: a run sent again, to this server or another at the same moment, is stored once.
    const pqxx::result ins = tx.exec_params(
        "INSERT INTO lb_runs (id, game_key, install_id, name, build_version, level, bike, claimed_steps,"
        " replay, address, received_ms, state, reason, detail, verifications, decided_ms)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)"
        " ON CONFLICT (id) DO NOTHING RETURNING id",
        in.run.id, in.gameKey, in.run.installId, in.run.name, in.run.buildVersion, in.run.level, in.run.bike,
        static_cast<std::int64_t>(in.run.clockSteps), replay, in.address, in.receivedMs,
        rejected ? "rejected" : "queued", nullable(in.rejectReason), nullable(in.rejectDetail),
        rejected ? 1 : 0, nullable(decided));
    // RETURNING yields a row only if the insert took place, so an empty result means the id was
    // already stored. The job is inserted in the same transaction, so a queued run cannot be
    // committed without one.
    const bool fresh = !ins.empty();
    if (fresh && !rejected)
      tx.exec_params("INSERT INTO lb_jobs (run_id, queued_ms) VALUES ($1, $2)", in.run.id, in.receivedMs);
    // Read back in both cases: for a known id this is the stored run's present state, perhaps
    // already verified, and not what `in` carries.
    const pqxx::result row = tx.exec_params(kStatusSql, in.run.id);
    tx.commit();
    status = statusRow(row[0], in.run.id);
    if (fresh) return Taken::New;
    return status.installId == in.run.installId ? Taken::Known : Taken::IdOfAnotherInstall;
  });
}

std::optional<StoredStatus> PostgresRunStore::status(const std::string& runId) {
  Lease c(*this);
  pqxx::work tx(*c);
  const pqxx::result r = tx.exec_params(kStatusSql, runId);
  if (r.empty()) return std::nullopt;
  return statusRow(r[0], runId);
}

// A single insert without `retried`, so a failure goes straight to the caller. Empty run and
// install ids are stored as NULL.
void PostgresRunStore::refuse(const Refusal& r) {
  Lease c(*this);
  pqxx::work tx(*c);
  tx.exec_params(
      "INSERT INTO lb_refusals (received_ms, game_key, address, run_id, install_id, reason, detail)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7)",
      r.receivedMs, r.gameKey, r.address, nullable(r.runId), nullable(r.installId), r.reason, r.detail);
  tx.commit();
}

// A new job has lease_until 0 and is due at once. With nowMs 10000 and leaseMs 30000 the lease is
// set to 40000, and the job can be claimed again from 40001, since the test is a strict less-than.
std::optional<Job> PostgresRunStore::claim(const std::string& owner, std::int64_t nowMs,
                                           std::int64_t leaseMs) {
  Lease c(*this);
  return retried(*c, [&](pqxx::work& tx) -> std::optional<Job> {
    // SKIP LOCKED: a job another server is claiming this instant is passed over, not waited for.
    const pqxx::result r = tx.exec_params(
        "UPDATE lb_jobs SET owner = $1, attempts = attempts + 1, lease_until = $2"
        " WHERE run_id = (SELECT run_id FROM lb_jobs WHERE lease_until < $3"
        "  ORDER BY queued_ms, run_id LIMIT 1 FOR UPDATE SKIP LOCKED)"
        " RETURNING run_id, attempts",
        owner, nowMs + leaseMs, nowMs);
    if (r.empty()) return std::nullopt;
    Job job;
    job.runId = r[0][0].as<std::string>();
    job.attempt = r[0][1].as<int>();
    job.owner = owner;
    // The row is there for every job, because submit writes run and job together; run[0] below
    // relies on that.
    const pqxx::result run = tx.exec_params(
        "UPDATE lb_runs SET state = 'verifying' WHERE id = $1"
        " RETURNING build_version, replay, level, bike, claimed_steps",
        job.runId);
    tx.commit();
    job.buildVersion = run[0][0].as<std::string>();
    // A replay that does not decode still yields a claimed job, with an empty replay instead of
    // partly decoded bytes.
    if (!board::base64Decode(run[0][1].as<std::string>(), job.replay)) job.replay.clear();
    job.level = run[0][2].as<int>();
    job.bike = run[0][3].as<int>();
    job.claimedSteps = static_cast<std::uint32_t>(run[0][4].as<std::int64_t>());
    return job;
  });
}

bool PostgresRunStore::finish(const Job& job, const Verdict& v, std::int64_t nowMs) {
  Lease c(*this);
  const std::string ghost = v.verified && !v.ghost.empty() ? board::base64Encode(v.ghost) : std::string();
  return retried(*c, [&](pqxx::work& tx) {
    // Owner and attempt together identify the claim. If the same owner claims a run twice, as
    // attempts 1 and 2, a late verdict from attempt 1 matches no row, although the owner is equal.
    const pqxx::result ended = tx.exec_params(
        "DELETE FROM lb_jobs WHERE run_id = $1 AND owner = $2 AND attempts = $3 RETURNING run_id", job.runId,
        job.owner, job.attempt);
    if (ended.empty()) return false;  // claimed again after this claim's lease: its verdict counts
    // The temporary string behind c_str() lives until the whole exec_params call ends. A verified
    // run without a ghost gets NULL there, which ghost() reports as nothing.
    tx.exec_params(
        "UPDATE lb_runs SET state = $1, reason = $2, detail = $3, clock_steps = $4, ghost = $5,"
        " verifications = verifications + 1, verified_by = $6, decided_ms = $7 WHERE id = $8",
        v.verified ? "verified" : "rejected", v.verified ? nullptr : v.reason.c_str(),
        v.verified ? nullptr : v.detail.c_str(),
        v.verified ? std::to_string(v.clockSteps).c_str() : static_cast<const char*>(nullptr),
        nullable(ghost), job.owner, nowMs, job.runId);
    tx.commit();
    return true;
  });
}

void PostgresRunStore::release(const Job& job) {
  Lease c(*this);
  retried(*c, [&](pqxx::work& tx) {
    // Undoes what claim wrote: attempts goes from 1 back to 0, so the next claim is attempt 1
    // again, and lease_until 0 makes the job due at once. queued_ms is untouched, so the run keeps
    // its place in the order.
    const pqxx::result back = tx.exec_params(
        "UPDATE lb_jobs SET owner = NULL, attempts = attempts - 1, lease_until = 0"
        " WHERE run_id = $1 AND owner = $2 AND attempts = $3 RETURNING run_id",
        job.runId, job.owner, job.attempt);
    // Only while the claim still held; otherwise this would overwrite the state set by a newer
    // claim or its verdict.
    if (!back.empty()) tx.exec_params("UPDATE lb_runs SET state = 'queued' WHERE id = $1", job.runId);
    tx.commit();
    return true;
  });
}

std::int64_t PostgresRunStore::pendingJobs() {
  Lease c(*this);
  pqxx::work tx(*c);
  return tx.exec("SELECT COUNT(*) FROM lb_jobs")[0][0].as<std::int64_t>();
}

std::vector<Best> PostgresRunStore::bests(int level, int bike) {
  Lease c(*this);
  pqxx::work tx(*c);
  std::vector<Best> out;
  for (const pqxx::row& row : tx.exec_params(kBestsSql, level, bike)) {
    Best b;
    b.entry.run = row[0].as<std::string>();
    b.installId = row[1].as<std::string>();
    b.entry.name = row[2].as<std::string>();
    b.entry.clockSteps = static_cast<std::uint32_t>(row[3].as<std::int64_t>());
    b.receivedMs = row[4].as<std::int64_t>();
    // The query filters on level and bike but does not return them, so they come from the
    // arguments.
    b.entry.level = level;
    b.entry.bike = bike;
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<board::Entry> PostgresRunStore::records() {
  Lease c(*this);
  pqxx::work tx(*c);
  std::vector<board::Entry> out;
  for (const pqxx::row& row : tx.exec(kRecordsSql)) {
    board::Entry e;
    // The query keeps just the first run of each level, so every row is a rank 1.
    e.rank = 1;
    e.level = row[0].as<int>();
    e.bike = row[1].as<int>();
    e.run = row[2].as<std::string>();
    e.name = row[3].as<std::string>();
    e.clockSteps = static_cast<std::uint32_t>(row[4].as<std::int64_t>());
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::string> PostgresRunStore::ghost(const std::string& runId) {
  Lease c(*this);
  pqxx::work tx(*c);
  const pqxx::result r =
      tx.exec_params("SELECT ghost FROM lb_runs WHERE id = $1 AND state = 'verified'", runId);
  std::string out;
  // An unknown id, a run not verified, a missing ghost and one that does not decode all give the
  // same empty answer.
  if (r.empty() || r[0][0].is_null() || !board::base64Decode(r[0][0].as<std::string>(), out))
    return std::nullopt;
  return out;
}

}  // namespace tc::collector::leaderboard

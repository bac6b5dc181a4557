/*
 * Keeps runs, jobs and verdicts in one SQLite database, reached through the single connection
 * `db_`. Each store call holds `m_` from start to end, so the threads take turns on that
 * connection. Calls that write to more than one table do so in an IMMEDIATE transaction, which
 * takes the write lock at the start, so what they read first still holds when they write. A run
 * passes from submit to claim, and from there to finish or back to the queue by release, with
 * owner and attempt number showing whether a claim still holds.
 */
#include "collector/leaderboard/SqliteRunStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collector/leaderboard/RunSchema.h"
#include "collector/leaderboard/RunStoreRows.h"

namespace tc::collector::leaderboard {

SqliteRunStore::SqliteRunStore(const std::filesystem::path& file) {
  if (file != ":memory:") {
    // Created here before SQLite opens it, so that a new file is readable by its owner only,
    // whatever the umask allows; the fchmod narrows a file that already existed. An in-memory
    // database has no file to prepare.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open or create " + file.string());
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  // The 5000 is the busy timeout in milliseconds: how long a statement waits for a lock held by
  // another connection before it fails.
  db_ = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
  if (file != ":memory:" && db_->execAndGet("PRAGMA journal_mode=WAL").getString() != "wal")
    throw std::runtime_error("cannot switch " + file.string() + " to WAL mode");
  // In WAL mode, FULL syncs the log at each commit, so a run already acknowledged is not lost when
  // the power fails.
  db_->exec("PRAGMA synchronous=FULL");
  SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
  for (const char* sql : kRunTables) db_->exec(sql);
  tx.commit();
}

RunStore::Taken SqliteRunStore::submit(const IncomingRun& in, StoredStatus& status) {
  std::lock_guard lk(m_);
  SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
  // The lookup can come before a plain INSERT, because the IMMEDIATE transaction keeps other
  // writers out between the two. Returning here rolls back a transaction that has written nothing.
  if (auto known = statusLocked(in.run.id)) {
    status = *known;
    return known->installId == in.run.installId ? Taken::Known : Taken::IdOfAnotherInstall;
  }
  const bool rejected = !in.rejectReason.empty();
  // SQLite treats $1, $2 and so on as names and numbers them by first appearance, so the bind
  // positions match only while the statement first mentions them in ascending order.
  SQLite::Statement ins(*db_,
                        "INSERT INTO lb_runs (id, game_key, install_id, name, build_version, level, bike,"
                        " claimed_steps, replay, address, received_ms, state, reason, detail, verifications,"
                        " decided_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14,"
                        " $15, $16)");
  ins.bind(1, in.run.id);
  ins.bind(2, in.gameKey);
  ins.bind(3, in.run.installId);
  ins.bind(4, in.run.name);
  ins.bind(5, in.run.buildVersion);
  ins.bind(6, in.run.level);
  ins.bind(7, in.run.bike);
  ins.bind(8, static_cast<std::int64_t>(in.run.clockSteps));
  ins.bind(9, board::base64Encode(in.run.replay));
  ins.bind(10, in.address);
  ins.bind(11, in.receivedMs);
  ins.bind(12, rejected ? "rejected" : "queued");
  // A rejected run already counts one verification and is decided on arrival. For a queued one,
  // bind with no value stores NULL, and finish fills the columns in later.
  if (rejected) {
    ins.bind(13, in.rejectReason);
    ins.bind(14, in.rejectDetail);
    ins.bind(15, 1);
    ins.bind(16, in.receivedMs);
  } else {
    ins.bind(13);
    ins.bind(14);
    ins.bind(15, 0);
    ins.bind(16);
  }
  ins.exec();
  // Committed together with the run, so a queued run always has a job that claim can find.
  if (!rejected) {
    SQLite::Statement job(*db_, "INSERT INTO lb_jobs (run_id, queued_ms) VALUES ($1, $2)");
    job.bind(1, in.run.id);
    job.bind(2, in.receivedMs);
    job.exec();
  }
  tx.commit();
  // The row was just committed under the same lock, so the optional holds a value.
  status = *statusLocked(in.run.id);
  return Taken::New;
}

// Takes no lock itself: the caller must hold `m_`, which lets submit use it inside its own locked
// section.
std::optional<StoredStatus> SqliteRunStore::statusLocked(const std::string& runId) {
  SQLite::Statement q(*db_,
                      "SELECT state, reason, level, bike, install_id, clock_steps, received_ms FROM lb_runs"
                      " WHERE id = $1");
  q.bind(1, runId);
  if (!q.executeStep()) return std::nullopt;
  StoredStatus s;
  s.status.id = runId;
  s.status.state = stateFromName(q.getColumn(0).getString());
  s.status.reason = q.getColumn(1).isNull() ? "" : q.getColumn(1).getString();
  s.level = q.getColumn(2).getInt();
  s.bike = q.getColumn(3).getInt();
  s.installId = q.getColumn(4).getString();
  // SQLite reads a NULL column as integer 0, so a run without a verdict gets 0 steps with no
  // separate check.
  s.clockSteps = static_cast<std::uint32_t>(q.getColumn(5).getInt64());
  s.receivedMs = q.getColumn(6).getInt64();
  return s;
}

std::optional<StoredStatus> SqliteRunStore::status(const std::string& runId) {
  std::lock_guard lk(m_);
  return statusLocked(runId);
}

// One statement outside a transaction commits by itself. Empty ids are stored here as empty
// strings.
void SqliteRunStore::refuse(const Refusal& r) {
  std::lock_guard lk(m_);
  SQLite::Statement ins(*db_,
                        "INSERT INTO lb_refusals (received_ms, game_key, address, run_id, install_id, reason,"
                        " detail) VALUES ($1, $2, $3, $4, $5, $6, $7)");
  ins.bind(1, r.receivedMs);
  ins.bind(2, r.gameKey);
  ins.bind(3, r.address);
  ins.bind(4, r.runId);
  ins.bind(5, r.installId);
  ins.bind(6, r.reason);
  ins.bind(7, r.detail);
  ins.exec();
}

// Selects the oldest due job, then marks it and its run in the same transaction. A job never
// claimed has lease_until 0 and is due at once; one leased until 40000 is due again from 40001.
std::optional<Job> SqliteRunStore::claim(const std::string& owner, std::int64_t nowMs, std::int64_t leaseMs) {
  std::lock_guard lk(m_);
  SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement due(*db_,
                        "SELECT j.run_id, j.attempts, r.build_version, r.replay, r.level, r.bike,"
                        " r.claimed_steps FROM lb_jobs j JOIN lb_runs r ON r.id = j.run_id"
                        " WHERE j.lease_until < $1 ORDER BY j.queued_ms, j.run_id LIMIT 1");
  due.bind(1, nowMs);
  if (!due.executeStep()) return std::nullopt;
  Job job;
  job.runId = due.getColumn(0).getString();
  // The number this claim will have, written back below as it stands: with 0 stored, the first
  // claim is attempt 1. Nobody can change the count in between, as the write lock is already held.
  job.attempt = due.getColumn(1).getInt() + 1;
  job.buildVersion = due.getColumn(2).getString();
  if (!board::base64Decode(due.getColumn(3).getString(), job.replay)) job.replay.clear();
  job.level = due.getColumn(4).getInt();
  job.bike = due.getColumn(5).getInt();
  job.claimedSteps = static_cast<std::uint32_t>(due.getColumn(6).getInt64());
  job.owner = owner;
  // The values are copied into `job` by now; the reset ends the read before its rows are updated.
  due.reset();
  SQLite::Statement take(*db_,
                         "UPDATE lb_jobs SET owner = $1, attempts = $2, lease_until = $3 WHERE run_id = $4");
  take.bind(1, owner);
  take.bind(2, job.attempt);
  take.bind(3, nowMs + leaseMs);
  take.bind(4, job.runId);
  take.exec();
  SQLite::Statement mark(*db_, "UPDATE lb_runs SET state = 'verifying' WHERE id = $1");
  mark.bind(1, job.runId);
  mark.exec();
  tx.commit();
  return job;
}

bool SqliteRunStore::finish(const Job& job, const Verdict& v, std::int64_t nowMs) {
  std::lock_guard lk(m_);
  SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement end(*db_, "DELETE FROM lb_jobs WHERE run_id = $1 AND owner = $2 AND attempts = $3");
  end.bind(1, job.runId);
  end.bind(2, job.owner);
  end.bind(3, job.attempt);
  // exec returns the number of rows deleted. Zero means the claim was lost, because the job was
  // claimed again, released or finished; the transaction then rolls back and the run is left as it
  // is.
  if (end.exec() != 1) return false;
  SQLite::Statement up(
      *db_,
      "UPDATE lb_runs SET state = $1, reason = $2, detail = $3, clock_steps = $4, ghost = $5,"
      " verifications = verifications + 1, verified_by = $6, decided_ms = $7 WHERE id = $8");
  up.bind(1, v.verified ? "verified" : "rejected");
  // The two outcomes fill opposite columns: a verified run gets steps and perhaps a ghost with no
  // reason, a rejected one gets reason and detail with neither steps nor ghost.
  if (v.verified) {
    up.bind(2);
    up.bind(3);
    up.bind(4, static_cast<std::int64_t>(v.clockSteps));
    if (v.ghost.empty())
      up.bind(5);
    else
      up.bind(5, board::base64Encode(v.ghost));
  } else {
    up.bind(2, v.reason);
    up.bind(3, v.detail);
    up.bind(4);
    up.bind(5);
  }
  up.bind(6, job.owner);
  up.bind(7, nowMs);
  up.bind(8, job.runId);
  up.exec();
  tx.commit();
  return true;
}

void SqliteRunStore::release(const Job& job) {
  std::lock_guard lk(m_);
  SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
  // Lowering attempts cancels the increment made by claim, and lease_until 0 makes the job due
  // again at once, in its old place because queued_ms stays the same.
  SQLite::Statement back(*db_,
                         "UPDATE lb_jobs SET owner = NULL, attempts = attempts - 1, lease_until = 0"
                         " WHERE run_id = $1 AND owner = $2 AND attempts = $3");
  back.bind(1, job.runId);
  back.bind(2, job.owner);
  back.bind(3, job.attempt);
  // The state changes only if this claim still held the job, so a late release cannot put a run
  // that was claimed again or decided back to queued.
  if (back.exec() == 1) {
    SQLite::Statement mark(*db_, "UPDATE lb_runs SET state = 'queued' WHERE id = $1");
    mark.bind(1, job.runId);
    mark.exec();
  }
  tx.commit();
}

std::int64_t SqliteRunStore::pendingJobs() {
  std::lock_guard lk(m_);
  // A claimed job keeps its row until finish deletes it, so jobs being verified are counted too.
  return db_->execAndGet("SELECT COUNT(*) FROM lb_jobs").getInt64();
}

std::vector<Best> SqliteRunStore::bests(int level, int bike) {
  std::lock_guard lk(m_);
  SQLite::Statement q(*db_, kBestsSql);
  // Bind positions start at 1, while the getColumn indexes below start at 0 and follow the SELECT
  // list of kBestsSql.
  q.bind(1, level);
  q.bind(2, bike);
  std::vector<Best> out;
  while (q.executeStep()) {
    Best b;
    b.entry.run = q.getColumn(0).getString();
    b.installId = q.getColumn(1).getString();
    b.entry.name = q.getColumn(2).getString();
    b.entry.clockSteps = static_cast<std::uint32_t>(q.getColumn(3).getInt64());
    b.receivedMs = q.getColumn(4).getInt64();
    b.entry.level = level;
    b.entry.bike = bike;
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<board::Entry> SqliteRunStore::records() {
  std::lock_guard lk(m_);
  SQLite::Statement q(*db_, kRecordsSql);
  std::vector<board::Entry> out;
  while (q.executeStep()) {
    board::Entry e;
    // The query returns only the best run of each level, so the rank is fixed.
    e.rank = 1;
    e.level = q.getColumn(0).getInt();
    e.bike = q.getColumn(1).getInt();
    e.run = q.getColumn(2).getString();
    e.name = q.getColumn(3).getString();
    e.clockSteps = static_cast<std::uint32_t>(q.getColumn(4).getInt64());
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::string> SqliteRunStore::ghost(const std::string& runId) {
  std::lock_guard lk(m_);
  SQLite::Statement q(*db_, "SELECT ghost FROM lb_runs WHERE id = $1 AND state = 'verified'");
  q.bind(1, runId);
  std::string out;
  // The checks run in this order because a column can be read only after a step that gave a row,
  // and decoded only if it is not NULL.
  if (!q.executeStep() || q.getColumn(0).isNull() || !board::base64Decode(q.getColumn(0).getString(), out))
    return std::nullopt;
  return out;
}

}  // namespace tc::collector::leaderboard

#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "collector/leaderboard/RunStore.h"

namespace tc::collector::leaderboard {

/// The runs in one SQLite file (WAL, every commit synced, readable by its owner only), on one
/// connection behind a lock: one server does all the verifying.
class SqliteRunStore : public RunStore {
 public:
  explicit SqliteRunStore(const std::filesystem::path& file);

  Taken submit(const IncomingRun& in, StoredStatus& status) override;
  std::optional<StoredStatus> status(const std::string& runId) override;
  void refuse(const Refusal& r) override;
  std::optional<Job> claim(const std::string& owner, std::int64_t nowMs, std::int64_t leaseMs) override;
  bool finish(const Job& job, const Verdict& v, std::int64_t nowMs) override;
  void release(const Job& job) override;
  std::int64_t pendingJobs() override;
  std::vector<Best> bests(int level, int bike) override;
  std::vector<board::Entry> records() override;
  std::optional<std::string> ghost(const std::string& runId) override;

 private:
  std::optional<StoredStatus> statusLocked(const std::string& runId);

  std::mutex m_;
  std::unique_ptr<SQLite::Database> db_;
};

}  // namespace tc::collector::leaderboard

#pragma once

#include <memory>
#include <mutex>
#include <pqxx/pqxx>
#include <string>
#include <vector>

#include "collector/leaderboard/RunStore.h"

namespace tc::collector::leaderboard {

/// The runs in PostgreSQL, shared by any number of servers: a job is claimed with FOR UPDATE
/// SKIP LOCKED (two servers never take the same one), and a claim whose lease ran out (its
/// server died or hung) is claimed again; a verdict is stored only by the claim that still holds
/// the job, so every run gets exactly one. Connections are pooled, one per thread at a time.
class PostgresRunStore : public RunStore {
 public:
  explicit PostgresRunStore(std::string url);
  ~PostgresRunStore() override;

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
  class Lease;
  std::unique_ptr<pqxx::connection> take();
  void give(std::unique_ptr<pqxx::connection> c);

  std::string url_;
  std::mutex m_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace tc::collector::leaderboard

/*
 * Answers board, record and ghost reads from memory and goes to the store when an entry is missing
 * or, for boards and records, older than the ttl. One mutex guards all the maps but is released
 * during a store query, so a slow query does not block hits; two threads missing together may both
 * query. Callers share immutable snapshots that outlive a replacement or an invalidation.
 */
#include "collector/leaderboard/BoardCache.h"

#include <tuple>

namespace tc::collector::leaderboard {
namespace {
/// Ghosts kept in memory; past it the oldest ids go first (they are a few tens of KiB each).
constexpr std::size_t kGhostsKept = 256;
}  // namespace

std::shared_ptr<const BoardCache::Ordered> BoardCache::board(int level, int bike) {
  // Taken before the query, so the entry's age includes the time the read took.
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lk(m_);
    auto it = boards_.find({level, bike});
    if (it != boards_.end() && it->second.value && now - it->second.at < ttl_) return it->second.value;
  }
  auto fresh = std::make_shared<Ordered>();
  fresh->bests = store_.bests(level, bike);
  for (std::size_t i = 0; i < fresh->bests.size(); ++i) fresh->byInstall[fresh->bests[i].installId] = i;
  std::lock_guard lk(m_);
  ++reads_;
  boards_[{level, bike}] = {fresh, now};
  return fresh;
}

std::shared_ptr<const std::vector<board::Entry>> BoardCache::records() {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lk(m_);
    if (records_.value && now - records_.at < ttl_) return records_.value;
  }
  auto fresh = std::make_shared<const std::vector<board::Entry>>(store_.records());
  std::lock_guard lk(m_);
  ++reads_;
  records_ = {fresh, now};
  return fresh;
}

std::optional<std::string> BoardCache::ghost(const std::string& runId) {
  {
    std::lock_guard lk(m_);
    if (auto it = ghosts_.find(runId); it != ghosts_.end()) return it->second;
  }
  auto g = store_.ghost(runId);
  // A missing ghost is not remembered, so a later request asks the store again.
  if (!g) return g;
  std::lock_guard lk(m_);
  if (ghosts_.size() >= kGhostsKept) ghosts_.erase(ghosts_.begin());
  ghosts_[runId] = *g;
  return g;
}

int BoardCache::rankOf(const StoredStatus& s) {
  const auto b = board(s.level, s.bike);
  int ahead = 0;
  // Ties on clock steps go to the earlier receipt, then the smaller id: (500, 1000, "c") is ahead
  // of (500, 2000, "b").
  const auto mine = std::tie(s.clockSteps, s.receivedMs, s.status.id);
  for (const Best& o : b->bests) {
    // The install's own best is skipped, so a player's faster earlier run does not push this one
    // down.
    if (o.installId == s.installId) continue;
    if (std::tie(o.entry.clockSteps, o.receivedMs, o.entry.run) < mine) ++ahead;
  }
  return ahead + 1;
}

void BoardCache::invalidate(int level, int bike) {
  std::lock_guard lk(m_);
  boards_.erase({level, bike});
  // The records span the boards, so a change to one board can outdate them too.
  records_ = {};
}

}  // namespace tc::collector::leaderboard

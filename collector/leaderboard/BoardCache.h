#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collector/leaderboard/RunStore.h"

namespace tc::collector::leaderboard {

/// The boards, the records and the record ghosts as last read from the store, so that a read
/// costs no query (and never a re-simulation: ghosts are stored by the verification). A board is
/// read again after its run was ranked here (invalidate), or after `ttl`, which bounds how long a
/// run ranked by another server on the same database stays unseen.
class BoardCache {
 public:
  struct Ordered {
    std::vector<Best> bests;                       ///< each install's best, best first
    std::map<std::string, std::size_t> byInstall;  ///< index in bests
  };

  BoardCache(RunStore& store, std::chrono::milliseconds ttl) : store_(store), ttl_(ttl) {}

  std::shared_ptr<const Ordered> board(int level, int bike);
  std::shared_ptr<const std::vector<board::Entry>> records();
  /// The ghost of a verified run (ghosts never change once stored).
  std::optional<std::string> ghost(const std::string& runId);
  /// The place a run of `clockSteps` received at `receivedMs` takes on its board: 1 + the installs
  /// other than its own whose best is ahead of it.
  int rankOf(const StoredStatus& s);
  void invalidate(int level, int bike);

  /// Reads of the store so far (boards and records), for tests of the caching.
  std::uint64_t storeReads() const { return reads_; }

 private:
  template <typename T>
  struct Slot {
    std::shared_ptr<const T> value;
    std::chrono::steady_clock::time_point at;
  };

  RunStore& store_;
  std::chrono::milliseconds ttl_;
  std::mutex m_;
  std::map<std::pair<int, int>, Slot<Ordered>> boards_;
  Slot<std::vector<board::Entry>> records_;
  std::map<std::string, std::string> ghosts_;
  std::uint64_t reads_ = 0;
};

}  // namespace tc::collector::leaderboard

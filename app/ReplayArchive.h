#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tc {

struct ReplayRun;

/// The data folder's replays: the last kRunsKept runs as run-NNNNNN.tcr (numbered in the order
/// they were ridden), each level's fastest completion as best-level-LL.tcr, each time-trial best
/// as tt-LL-bike-B.tcr. A file that cannot be written is reported on stderr; the game rides on.
class ReplayArchive {
 public:
  static constexpr size_t kRunsKept = 20;

  void setDir(std::string dir) { dir_ = std::move(dir); }
  const std::string& dir() const { return dir_; }

  /// Writes `run` as run file number `seq`, creating the folder.
  void saveRun(const ReplayRun& run, int seq) const;
  /// The number the next run file takes: one past the highest there is, 1 in an empty folder.
  int nextSequence() const;
  /// Removes the oldest run files beyond the kRunsKept newest.
  void prune() const;
  /// Keeps a completed run as a best: a time trial's when it set a new best (`trialBest`), a
  /// campaign level's when no completion was stored or it finished sooner than the stored one.
  void keepBest(const ReplayRun& run, bool trialBest) const;

 private:
  /// The run files there are, by number.
  std::vector<std::pair<int, std::filesystem::path>> runFiles() const;

  std::string dir_;
};

}  // namespace tc

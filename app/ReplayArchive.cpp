/*
 * Stores recorded runs as numbered files and keeps separate best files beside them. Numbering and
 * pruning both rest on runFiles, which reads the folder afresh on each call, so no counter is held
 * in memory.
 */
#include "app/ReplayArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "game/state/ReplayFile.h"

namespace tc {

namespace fs = std::filesystem;

void ReplayArchive::saveRun(const ReplayRun& run, int seq) const {
  std::error_code ec;
  // The error is ignored here: without a folder the save below fails and reports it.
  fs::create_directories(dir_, ec);
  char name[64];
  std::snprintf(name, sizeof name, "/run-%06d.tcr", seq);
  std::string err;
  if (!run.save(dir_ + name, err)) std::cerr << "Replay not saved: " << err << '\n';
}

void ReplayArchive::keepBest(const ReplayRun& run, bool trialBest) const {
  if (run.result != ReplayRun::Result::Complete) return;
  char name[64];
  std::string err;
  if (run.mode == ReplayRun::Mode::TimeTrial) {
    std::snprintf(name, sizeof name, "/tt-%02d-bike-%d.tcr", run.level, run.rider);
    if (trialBest && !run.save(dir_ + name, err)) std::cerr << "Replay not saved: " << err << '\n';
    return;
  }
  std::snprintf(name, sizeof name, "/best-level-%02d.tcr", run.level);
  ReplayRun best;
  std::string ignored;
  // A missing or unreadable best is simply replaced. Ties keep the stored run: against 3000 steps,
  // 2999 wins and 3000 does not.
  if (!best.load(dir_ + name, ignored) || best.result != ReplayRun::Result::Complete ||
      run.resultStep < best.resultStep)
    if (!run.save(dir_ + name, err)) std::cerr << "Replay not saved: " << err << '\n';
}

std::vector<std::pair<int, fs::path>> ReplayArchive::runFiles() const {
  std::vector<std::pair<int, fs::path>> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    int n = 0;
    char tail[8] = {};
    const std::string f = it->path().filename().string();
    // "run-000012.tcr" yields 12 and "tcr"; best and trial files do not match, so pruning never
    // touches them.
    if (std::sscanf(f.c_str(), "run-%d.%4s", &n, tail) == 2 && std::strcmp(tail, "tcr") == 0)
      out.push_back({n, it->path()});
  }
  std::sort(out.begin(), out.end());
  return out;
}

int ReplayArchive::nextSequence() const {
  auto files = runFiles();
  return files.empty() ? 1 : files.back().first + 1;
}

void ReplayArchive::prune() const {
  auto files = runFiles();
  std::error_code ec;
  // Adding on the left avoids unsigned underflow with few files. With 23 files, indices 0 to 2 go.
  for (size_t i = 0; i + kRunsKept < files.size(); ++i) fs::remove(files[i].second, ec);
}

}  // namespace tc

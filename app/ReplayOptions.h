#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tc {

struct Options;
struct ReplayRun;

/// What a verification writes beside its exit status, for a server that verifies runs it was sent:
/// `--verify-report PATH` (a JSON report, writeVerifyReport), `--ghost-out PATH` (the re-ridden
/// time trial's ghost track, in the game's own ghost file format, written only when the run
/// verified), and `--content-hash` (prints the hash of the content folder in use and exits 0).
struct VerifyOutputs {
  static inline std::string report;
  static inline std::string ghost;
  static inline bool printContentHash = false;
  static void reset() {
    report.clear();
    ghost.clear();
    printContentHash = false;
  }
};

/// A verification's outcome as the report states it. `code` is one word a server can act on:
/// verified, tampered (ridden again to another result, time, step or pose, or counts no run of
/// its level can reach), damaged (not a readable replay), other_content (recorded on content of
/// another hash), other_version (recorded by another simulation). The counts are the re-ridden
/// run's when it was ridden, else the file's.
struct VerifyReport {
  bool verified = false;
  std::string code, why;
  bool haveRun = false;  ///< level and what follows are known (the file could be read)
  int level = 0, rider = 0;
  bool timeTrial = false;
  std::string result;  ///< complete, failed or unfinished
  uint64_t resultStep = 0, clockSteps = 0;
  uint64_t contentHash = 0;
  int simulation = 0;
  bool ghostWritten = false;
};
/// A report of `run`'s level, rider, mode, counts, content hash and simulation, not yet judged.
VerifyReport verifyReportOf(const ReplayRun& run);
/// Writes `r` as one JSON object to `path` (nothing when `path` is empty); false with `error`.
/// {"verified","code","why","level","rider","mode":"time_trial|campaign","result","result_step",
///  "clock_steps","content_hash":"16 hex digits","simulation","fixed_step","ghost"}
bool writeVerifyReport(const std::string& path, const VerifyReport& r, std::string& error);
/// Writes the report to VerifyOutputs::report, if one was asked for; a failure is said on stderr.
void reportVerification(const VerifyReport& r);

/// Reports a verification that rode `recorded` again to `ridden`; with `ghost` (a verified
/// trial that stored its path as a player's run does) the trial's ghost file is copied to
/// VerifyOutputs::ghost.
void reportRide(const ReplayRun& recorded, const ReplayRun& ridden, bool verified, const std::string& why,
                bool ghost);

/// The hash replays keep of the game content they were ridden on (the files that decide a run).
uint64_t contentHash(const std::string& contentDir);

/// Seconds of game time a run of `level` can last: its time limit and an allowance for the
/// countdown, a story's dialogue before the clock starts and the result panel.
double replayLevelSeconds(int level);
/// Whether the run's recorded counts fit a run of its level: riding steps, result step and clock
/// within replayLevelSeconds at the fixed step, and frames within those seconds at 240 frames a
/// second. False with `error` naming the count.
bool replayFitsItsLevel(const ReplayRun& run, std::string& error);

/// `--replay FILE` and `--verify-replay FILE` with its outputs, and `--content-hash`.
void addReplayOptions(CLI::App& app, Options& o);
/// After parsing: checks the combinations and takes level and rider from the replay file.
/// Returns the exit status to end with (2 bad command line, 4 unreadable replay or one whose
/// counts no run of its level can reach; 0 after --content-hash) or nullopt.
std::optional<int> finishReplayOptions(Options& o);

}  // namespace tc

/*
 * Sets up playback and verification of recorded runs from the command line. addReplayOptions binds
 * the flags, some to Options and some to the static VerifyOutputs; once they are parsed,
 * finishReplayOptions checks how they combine, loads the replay and either fills in Options or
 * gives an exit status. Verdicts travel in a VerifyReport, written as JSON when the file is
 * refused here and, through reportRide, after a run has been ridden again.
 */
#include "app/ReplayOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "app/Options.h"
#include "game/play/TimeTrial.h"
#include "game/state/ReplayFile.h"
#include "game/world/Timer.h"
#include "platform/core/Time.h"

namespace tc {

namespace fs = std::filesystem;

namespace {
/// Frames a second the game may draw (a fast monitor), for the bound on a run's frame count.
constexpr double kMaxFramesPerSecond = 240.0;
/// Beyond the level's time limit: the countdown, a story's dialogue, the result panel.
constexpr double kLevelAllowance = 60.0;
// One FNV-1a pass that continues from h, so chained calls hash their inputs as if they were
// joined. The multiplication wraps modulo 2^64, as the hash expects.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
}  // namespace

// Hashes the relative path and the bytes of each collected file, so a rename changes the result as
// an edit does. A subfolder that cannot be opened adds nothing.
uint64_t contentHash(const std::string& contentDir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const char* sub : {"scenes", "levels", "prefabs", "story"})
    for (fs::recursive_directory_iterator it(fs::path(contentDir) / sub, ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
  for (const char* f : {"materials.json"})
    if (fs::exists(fs::path(contentDir) / f, ec)) files.push_back(fs::path(contentDir) / f);
  // Directory iteration has no set order; without the sort, equal content could hash differently
  // on two machines.
  std::sort(files.begin(), files.end());
  uint64_t h = 0xCBF29CE484222325ull;
  std::vector<char> buf;
  for (const fs::path& p : files) {
    const std::string rel = fs::relative(p, contentDir, ec).generic_string();
    // The path is relative, so the folder's location does not matter. The extra byte is the
    // string's terminating zero, which parts name from content: "a" holding "bc" and "ab" holding
    // "c" give different input.
    h = fnv(h, rel.data(), rel.size() + 1);
    std::ifstream in(p, std::ios::binary);
    buf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    h = fnv(h, buf.data(), buf.size());
  }
  return h;
}

double replayLevelSeconds(int level) {
  return Timer::limitFor(level) + kLevelAllowance;
}

bool replayFitsItsLevel(const ReplayRun& run, std::string& error) {
  const double seconds = replayLevelSeconds(run.level);
  // The cast drops a partial step, and the checks below use a strict comparison, so a count equal
  // to its bound passes. With a time limit of 40 s, seconds is 100 and the frame bound is 24000.
  const auto maxSteps = static_cast<uint64_t>(seconds / Time::kFixedDeltaTime);
  auto over = [&](const char* what, uint64_t n, uint64_t max) {
    error = std::string("the run's ") + what + " (" + std::to_string(n) + ") is more than a run of level " +
            std::to_string(run.level) + " can reach (" + std::to_string(max) + ", " +
            std::to_string(static_cast<int>(seconds)) + " s)";
    return false;
  };
  if (run.throttle.size() > maxSteps) return over("riding steps", run.throttle.size(), maxSteps);
  if (run.resultStep > maxSteps) return over("result step", run.resultStep, maxSteps);
  if (run.clockSteps > maxSteps) return over("clock", run.clockSteps, maxSteps);
  const auto maxFrames = static_cast<uint64_t>(seconds * kMaxFramesPerSecond);
  if (run.frames > maxFrames) return over("frame count", run.frames, maxFrames);
  return true;
}

// Leaves verified false and code and why empty; the caller fills these in once it has judged the
// run.
VerifyReport verifyReportOf(const ReplayRun& run) {
  VerifyReport r;
  r.haveRun = true;
  r.level = run.level;
  r.rider = run.rider;
  r.timeTrial = run.mode == ReplayRun::Mode::TimeTrial;
  r.result = ReplayRun::resultName(run.result);
  r.resultStep = run.resultStep;
  r.clockSteps = run.clockSteps;
  r.contentHash = run.contentHash;
  r.simulation = run.simulation;
  return r;
}

bool writeVerifyReport(const std::string& path, const VerifyReport& r, std::string& error) {
  if (path.empty()) return true;
  nlohmann::ordered_json j;
  j["verified"] = r.verified;
  j["code"] = r.code;
  j["why"] = r.why;
  // A file that could not be loaded has no run, so these keys are left out instead of being
  // written as zeros.
  if (r.haveRun) {
    // Sixteen hex digits and the terminator. The hash goes out as a string because readers that
    // hold JSON numbers as doubles lose digits above 2^53.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, r.contentHash);
    j["level"] = r.level;
    j["rider"] = r.rider;
    j["mode"] = r.timeTrial ? "time_trial" : "campaign";
    j["result"] = r.result;
    j["result_step"] = r.resultStep;
    j["clock_steps"] = r.clockSteps;
    j["content_hash"] = hash;
    j["simulation"] = r.simulation;
  }
  j["fixed_step"] = Time::kFixedDeltaTime;
  j["ghost"] = r.ghostWritten;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // why can contain a file path with bytes that are not UTF-8. The default handler would throw on
  // them; replace substitutes a marker character and the report still gets written.
  out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Flushing first lets the test below see buffered write errors, such as a full disk, as well as
  // a failed open.
  out.flush();
  if (!out) {
    error = "cannot write the report '" + path + "'";
    return false;
  }
  return true;
}

void reportVerification(const VerifyReport& r) {
  std::string err;
  if (!writeVerifyReport(VerifyOutputs::report, r, err)) std::cerr << "--verify-report: " << err << '\n';
}

void reportRide(const ReplayRun& recorded, const ReplayRun& ridden, bool verified, const std::string& why,
                bool ghost) {
  // Level, rider, mode, content hash and simulation come from the recording; the result and its
  // counts are then overwritten with what the new ride reached.
  VerifyReport r = verifyReportOf(recorded);
  r.verified = verified;
  r.code = verified ? "verified" : "tampered";
  r.why = why;
  r.result = ReplayRun::resultName(ridden.result);
  r.resultStep = ridden.resultStep;
  r.clockSteps = ridden.clockSteps;
  // The copy comes before the report so that the report can state whether it succeeded. A failed
  // copy leaves the verdict as it was.
  if (verified && ghost) {
    std::error_code ec;
    fs::copy_file(TimeTrial::ghostPath(recorded.level, recorded.rider), VerifyOutputs::ghost,
                  fs::copy_options::overwrite_existing, ec);
    r.ghostWritten = !ec;
    if (ec) std::cerr << "--ghost-out: the ghost could not be written: " << ec.message() << '\n';
  }
  reportVerification(r);
}

void addReplayOptions(CLI::App& app, Options& o) {
  app.add_option("--replay", o.replay,
                 "Play a recorded run back (in a window: P pauses, F toggles 4x speed)");
  app.add_option("--verify-replay", o.verifyReplay,
                 "Ride a recorded run again headless: exit 0 when it reproduces its result, 1 when not, 4 "
                 "for a damaged or foreign file");
  app.add_option("--verify-report", VerifyOutputs::report,
                 "With --verify-replay: write what the verification found as JSON to this file");
  app.add_option("--ghost-out", VerifyOutputs::ghost,
                 "With --verify-replay: write the time trial's ghost track, ridden again, to this file");
  app.add_flag("--content-hash", VerifyOutputs::printContentHash,
               "Print the hash of the content folder in use (see --content) and exit");
}

// nullopt means the program goes on to start the game with the options as changed here.
std::optional<int> finishReplayOptions(Options& o) {
  // Handled first, so the hash is printed whatever replay flags were also given.
  if (VerifyOutputs::printContentHash) {
    std::vector<std::string> tried;
    const std::string dir = findContentDir(o.contentDir, &tried);
    if (dir.empty()) {
      std::cerr << "--content-hash: no content folder found\n";
      return 4;
    }
    std::printf("%016" PRIx64 "\n", contentHash(dir));
    return 0;
  }
  if (o.verifyReplay.empty() && (!VerifyOutputs::report.empty() || !VerifyOutputs::ghost.empty())) {
    std::cerr << "--verify-report and --ghost-out need --verify-replay\n";
    return 2;
  }
  if (o.replay.empty() && o.verifyReplay.empty()) return std::nullopt;
  if (!o.replay.empty() && !o.verifyReplay.empty()) {
    std::cerr << "--replay and --verify-replay cannot be combined\n";
    return 2;
  }
  const char* flag = o.replay.empty() ? "--verify-replay" : "--replay";
  // Must come before level and rider are set from the file below, or those values would be taken
  // for command line flags.
  if (o.level || o.rider || !o.scene.empty() || !o.script.empty() || o.autopilot || o.autoplay) {
    std::cerr << flag
              << " rides the recorded run: it cannot be combined with --level, --rider, --scene, "
                 "--script, --autopilot or --autoplay\n";
    return 2;
  }
  if (!o.verifyReplay.empty() && o.seconds) {
    std::cerr << "--verify-replay rides the run to its result: it cannot be combined with --seconds\n";
    return 2;
  }
  const std::string& file = o.replay.empty() ? o.verifyReplay : o.replay;
  ReplayRun run;
  std::string err;
  VerifyReport report;
  // The report keeps haveRun false here, so it carries the error but no level or counts.
  if (!run.load(file, err)) {
    std::cerr << err << '\n';
    report.code = "damaged";
    report.why = err;
    reportVerification(report);
    return 4;
  }
  // Checked before anything is ridden. The file was readable, so this report does include the
  // run's details.
  if (!replayFitsItsLevel(run, err)) {
    std::cerr << file << ": " << err << '\n';
    report = verifyReportOf(run);
    report.code = "tampered";
    report.why = err;
    reportVerification(report);
    return 4;
  }
  o.level = run.level;
  o.rider = run.rider;
  if (!o.verifyReplay.empty()) o.headless = true;
  if (o.dataDir.empty()) {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    // replayTempDir is set only for a folder made here, which keeps it distinct from one the user
    // named.
    char dir[] = "/tmp/throttle-replay-XXXXXX";
    if (!mkdtemp(dir)) {
      std::cerr << flag << ": cannot make a data folder under /tmp\n";
      return 4;
    }
    o.dataDir = o.replayTempDir = dir;
  }
  return std::nullopt;
}

}  // namespace tc

/*
 * Records a time trial by running the headless game, edits the clock inside replay bytes, and
 * drives a leaderboard server child process over loopback HTTP. Bytes from recordTrial go through
 * trialRun into a submission, which submit encodes and post signs and sends; waitSettled then
 * polls status, which reads through get. Failures come back as values, not exceptions: a filled
 * why, port 0, or an Answer with status -1, so tests have to check these before going on.
 */
#include <fcntl.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ChildProcess.h"
#include "tests/collector/CollectorTestSupport.h"
#include "tests/collector/LeaderboardTestSupport.h"

namespace tc::collector::test {
namespace fs = std::filesystem;

namespace {

// The reflected CRC-32, one bit at a time. The cast to unsigned char matters where char is signed:
// a byte of 0x80 or more would otherwise be sign-extended and flip the upper 24 bits. n must not
// exceed the length of bytes.
std::uint32_t crc32(const std::string& bytes, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= static_cast<unsigned char>(bytes[i]);
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

/// The header's variable-length counts start after magic, versions, three 8-byte fields and the
/// seven one-byte fields.
constexpr std::size_t kCountsAt = 8 + 2 + 2 + 24 + 7;

// Seven bits per byte, lowest group first, with the top bit set while more follow: AC 02 reads as
// 44 + (2 << 7) = 300. i is left just past the number. Input that ends early yields the bits read
// so far, or 0 when i is already past the end.
std::uint64_t varint(const std::string& b, std::size_t& i) {
  std::uint64_t v = 0;
  for (int shift = 0; i < b.size(); shift += 7) {
    const auto c = static_cast<unsigned char>(b[i++]);
    v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
    if (!(c & 0x80)) break;
  }
  return v;
}

std::string putVarint(std::uint64_t v) {
  std::string out;
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  // Written outside the loop so that 0 still takes one byte; 300 becomes AC, then 02 here.
  out += static_cast<char>(v);
  return out;
}

}  // namespace

std::string gamePath() {
  return tc::test::builtExecutable("TC_THROTTLE", "app/throttle");
}

std::string contentPath() {
  return std::string(TC_SOURCE_DIR) + "/content";
}

std::string recordTrial(const fs::path& dataDir, const std::string& contentDir, std::string& why) {
  fs::create_directories(dataDir);
  const fs::path script = dataDir / "trial.txt";
  // The temporary stream is closed at the end of this statement, so the script is on disk before
  // the game starts.
  std::ofstream(script) << "at 0.2 press timeTrialButton\nat 0.5 call LevelSelection.selectLevel 1\n"
                           "at 4.8 call GamePlayManager.setTutorial\n";
  const pid_t pid = tc::test::spawnToFile(
      {gamePath(), "--headless", "--scene", "ModeSelection", "--script", script.string(), "--autopilot",
       "--data-dir", dataDir.string(), "--content", contentDir, "--seconds", "90"},
      (dataDir / "game.txt").string(), O_WRONLY | O_CREAT | O_TRUNC);
  const int rc = pid > 0 ? tc::test::reapWithin(pid, std::chrono::seconds(120)).value_or(-1) : -1;
  std::ifstream in(dataDir / "replays" / "tt-01-bike-1.tcr", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // why is written only on failure, so callers pass it in empty and test it afterwards. A failed
  // spawn or a game still running after 120 seconds counts as exit -1.
  if (rc != 0 || bytes.str().empty()) why = "the trial was not recorded (exit " + std::to_string(rc) + ")";
  return bytes.str();
}

std::uint32_t replayClock(const std::string& replay) {
  std::size_t i = kCountsAt;
  varint(replay, i);  // the result step
  return static_cast<std::uint32_t>(varint(replay, i));
}

std::string withClock(const std::string& replay, std::uint32_t clock) {
  std::size_t i = kCountsAt;
  varint(replay, i);
  const std::size_t at = i;
  varint(replay, i);
  // The clock is spliced, not overwritten, because its length can change: 127 takes one byte, 128
  // two. The old checksum, the last four bytes, is left out, so the replay has to be a complete
  // file.
  std::string out = replay.substr(0, at) + putVarint(clock) + replay.substr(i, replay.size() - 4 - i);
  const std::uint32_t c = crc32(out, out.size());
  // The checksum covers everything before it and is stored lowest byte first.
  for (int k = 0; k < 4; ++k) out += static_cast<char>((c >> (8 * k)) & 0xFF);
  return out;
}

board::Submission trialRun(const std::string& replay, const std::string& id, const std::string& install) {
  board::Submission s;
  s.id = id;
  s.installId = install;
  s.name = "Test Rider";
  s.buildVersion = "test-1";
  s.level = 1;
  s.bike = 1;
  // Bytes too short to hold a clock read as 0, so a replay of "junk" claims 1 step.
  s.clockSteps = std::max(1u, replayClock(replay));
  s.replay = replay;
  return s;
}

LeaderboardProcess::LeaderboardProcess(const fs::path& dir, const std::string& db, const std::string& name,
                                       std::vector<std::string> more) {
  fs::create_directories(dir);
  std::ofstream(dir / "keys.json") << "{\"" << kGameKey << "\": \"" << kSecret << "\"}";
  std::vector<std::string> args = {"--db",       db,
                                   "--keys",     (dir / "keys.json").string(),
                                   "--listen",   "127.0.0.1:0",
                                   "--content",  contentPath(),
                                   "--verifier", "test-1=" + gamePath(),
                                   "--name",     name,
                                   "--work-dir", dir.string()};
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's shadow memory is address space no real bound fits.
  args.insert(args.end(), {"--verify-memory-mb", "0"});
#endif
  // Added last, so a flag that repeats one from above, such as --verifier, comes after it.
  args.insert(args.end(), more.begin(), more.end());
  process_ = std::make_unique<CollectorProcess>(leaderboardPath(), args, dir / (name + ".txt"));
  port_ = process_->waitForPort(60).value_or(0);
}

Answer LeaderboardProcess::submit(const board::Submission& s) const {
  return post(board::encodeSubmission(s));
}

Answer LeaderboardProcess::post(const std::string& body) const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30);
  const auto res = c.Post(board::kRunsPath, signedHeaders(body), body, "application/json");
  // The signature is made over the same string that is sent; encoding the submission a second time
  // for either would risk a mismatch.
  return res ? Answer{res->status, res->body, res->get_header_value("Retry-After")} : Answer{};
}

Answer LeaderboardProcess::get(const std::string& path) const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30);
  const auto res = c.Get(path, httplib::Headers{{"X-Game-Key", kGameKey}});
  return res ? Answer{res->status, res->body, res->get_header_value("Retry-After")} : Answer{};
}

board::RunStatus LeaderboardProcess::status(const std::string& id) const {
  board::RunStatus s;
  std::string problem;
  const Answer a = get(std::string(board::kRunsPath) + "/" + id);
  if (a.status != 200 || !board::decodeRunStatus(a.body, s, problem)) s.reason = "no answer";
  return s;
}

bool LeaderboardProcess::waitSettled(const std::vector<std::string>& ids,
                                     std::chrono::seconds timeout) const {
  // One deadline covers all the runs together. It is checked only after a run was found unsettled,
  // so runs that have settled still count once the time is up.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const std::string& id : ids)
    for (;;) {
      const board::RunStatus s = status(id);
      if (s.state == board::RunState::Verified || s.state == board::RunState::Rejected) break;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  return true;
}

}  // namespace tc::collector::test

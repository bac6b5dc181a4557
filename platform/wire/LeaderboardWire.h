#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The time-trial leaderboard as it travels between the game and the server; both sides use these
/// definitions and nothing else. Times are the trial clock in fixed steps of the simulation.
///
/// Submitting a run: POST kRunsPath, signed as analytics batches are (X-Game-Key, Authorization =
/// sign(secret, body), Content-Type application/json), body encodeSubmission(), at most
/// kMaxRunBodyBytes. The answer is a RunStatus: 202 for a run taken in (queued for verification),
/// 200 when the run's id was already known (its current state). A client drops a queued run only on
/// a 2xx whose RunStatus names the run's id. 400 (malformed, out of range, bad name), 401 (bad
/// signature, unknown key) and 413 (too large) are for good: the run is dropped and not sent again.
/// 429 and 503 may carry Retry-After; anything else is retried later.
///
/// A run's state: GET kRunsPath + "/" + id -> RunStatus (404 for an id never taken in).
/// Reading (X-Game-Key only, no signature; answers may be cached by the server):
///   GET kBoardPath?level=L&bike=B[&install=ID]  -> encodeBoard(): top kTopCount and the install's
///                                                 own best with its rank (absent when none)
///   GET kRecordsPath                             -> encodeRecords(): each level's record over all
///                                                 bikes (levels without a verified run left out)
///   GET kGhostPath?level=L&bike=B                -> encodeGhost(): the record's ghost track, made
///                                                 by re-simulating the verified replay (404: none)
/// Names and every string a server sends are shown by the game as text only.
namespace tc::sdk::wire::board {

inline constexpr char kRunsPath[] = "/v1/runs";
inline constexpr char kBoardPath[] = "/v1/board";
inline constexpr char kRecordsPath[] = "/v1/records";
inline constexpr char kGhostPath[] = "/v1/ghost";

inline constexpr int kLevels = 20;
inline constexpr int kBikes = 9;
inline constexpr std::size_t kTopCount = 100;
/// The largest replay (its file's bytes) a submission may carry, and the body that carries it
/// (base64 grows it by 4/3).
inline constexpr std::size_t kMaxReplayBytes = 256 * 1024;
inline constexpr std::size_t kMaxRunBodyBytes = kMaxReplayBytes / 3 * 4 + 8 * 1024;
inline constexpr std::size_t kMinNameChars = 3;
inline constexpr std::size_t kMaxNameChars = 16;
/// Longest run id and install id, in bytes.
inline constexpr std::size_t kMaxIdBytes = 128;

/// Why a run was refused or rejected (RunStatus::reason), as stored and sent.
namespace reason {
inline constexpr char kTampered[] = "tampered";           ///< re-simulated to another result, time or step
inline constexpr char kOtherContent[] = "other_content";  ///< content hash the server was not given
inline constexpr char kOtherVersion[] = "other_version";  ///< a simulation no verifier rides
inline constexpr char kDamaged[] = "damaged";             ///< not a readable replay
inline constexpr char kTooSlow[] = "too_slow";            ///< over the verifier's time or memory
inline constexpr char kOutOfRange[] = "out_of_range";     ///< level, bike or mode not a trial's
inline constexpr char kBadName[] = "bad_name";
}  // namespace reason

/// 3 to 16 characters, each an ASCII letter, digit, space, '-' or '_'; not starting or ending with
/// a space. `why` names what is wrong.
bool validName(std::string_view name, std::string* why = nullptr);

/// Standard padded base64.
std::string base64Encode(std::string_view bytes);
/// False for anything that is not padded standard base64.
bool base64Decode(std::string_view text, std::string& bytes);

/// One run sent for the leaderboard. `clockSteps` is what the game claims; the server trusts only
/// its own re-simulation of `replay`.
struct Submission {
  std::string id;  ///< unique per install (the game makes it once per run and keeps it in its queue)
  std::string installId, name, buildVersion;
  int level = 0, bike = 0;
  std::uint32_t clockSteps = 0;
  std::string replay;  ///< the replay file's bytes
};
/// JSON: {"id","install_id","name","build_version","level","bike","clock_steps","replay":base64}.
std::string encodeSubmission(const Submission& s);
/// Checks shape, ranges, name and sizes; `problem` names what is wrong (and starts with one of the
/// reason codes when it is one: "bad_name: ...", "out_of_range: ...").
bool decodeSubmission(std::string_view body, Submission& s, std::string& problem);

enum class RunState { Queued, Verifying, Verified, Rejected };
const char* runStateName(RunState s);

struct RunStatus {
  std::string id;
  RunState state = RunState::Queued;
  std::string reason;  ///< a reason:: code when Rejected
  int rank = 0;        ///< place on its level and bike board when Verified (1 = record)
};
/// JSON: {"id","state":"queued|verifying|verified|rejected","reason"?,"rank"?}.
std::string encodeRunStatus(const RunStatus& s);
bool decodeRunStatus(std::string_view body, RunStatus& s, std::string& problem);

struct Entry {
  int rank = 0;
  std::string name;
  int level = 0, bike = 0;
  std::uint32_t clockSteps = 0;
  std::string run;  ///< the run's id
};
struct Board {
  int level = 0, bike = 0;
  std::vector<Entry> top;    ///< best first, at most kTopCount
  std::optional<Entry> own;  ///< the asking install's best
};
/// JSON: {"level","bike","top":[entry...],"own":entry|null}; entry = {"rank","name","level","bike",
/// "clock_steps","run"}.
std::string encodeBoard(const Board& b);
bool decodeBoard(std::string_view body, Board& b, std::string& problem);

/// JSON: {"records":[entry...]} in level order, one per level at most.
std::string encodeRecords(const std::vector<Entry>& records);
bool decodeRecords(std::string_view body, std::vector<Entry>& records, std::string& problem);

struct Ghost {
  Entry entry;        ///< whose run it is
  std::string track;  ///< the ghost track file's bytes (the game's own ghost file)
};
/// JSON: {"entry":entry,"track":base64}.
std::string encodeGhost(const Ghost& g);
bool decodeGhost(std::string_view body, Ghost& g, std::string& problem);

}  // namespace tc::sdk::wire::board

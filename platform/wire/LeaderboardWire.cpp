/*
 * Turns leaderboard messages into JSON and back: run submissions, run states, boards, record lists
 * and ghosts. The decoders parse through parseBounded, which caps nesting, then read fields with
 * readString and readInt, which check type and limits and name the offending key. Entries share
 * one writer, entryJson, and one reader, readEntry, so a change to an entry's fields touches
 * boards, records and ghosts together. Binary data travels as base64. A decoder writes into its
 * output as it goes, so the result may be used only after it returns true.
 */
#include "platform/wire/LeaderboardWire.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

namespace tc::sdk::wire::board {
namespace {

using nlohmann::json;

/// Thrown from the parser's callback at the first value nested deeper than any message holds.
struct TooDeep {};

/// Parses `body` refusing nesting deeper than `maxDepth` while parsing, so a hostile body cannot
/// build a deep tree; discarded (is_discarded) for anything that is not JSON or nests too deep.
json parseBounded(std::string_view body, int maxDepth) {
  // maxDepth is the number of container levels allowed: 1 admits a flat object, 3 admits
  // {"top":[{...}]}, whose entry starts at depth 2. Nesting and syntax errors end in the same
  // discarded value, so callers cannot tell them apart.
  try {
    return json::parse(body, [maxDepth](int depth, json::parse_event_t ev, json&) {
      if (depth >= maxDepth &&
          (ev == json::parse_event_t::object_start || ev == json::parse_event_t::array_start))
        throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
  } catch (const json::exception&) {
  }
  return json(json::value_t::discarded);
}

std::string quoted(const char* key) {
  return std::string("\"") + key + "\"";
}

bool readString(const json& obj, const char* key, std::string& out, std::string& problem,
                std::size_t maxBytes) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) {
    problem = quoted(key) + (it == obj.end() ? " is missing" : " is not a string");
    return false;
  }
  out = it->get<std::string>();
  // Only the upper limit is checked, so an empty string passes; validId and validName refuse it
  // where it matters.
  if (out.size() > maxBytes) {
    problem = quoted(key) + " is longer than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  return true;
}

// Accepts integers from `lo` to `hi`, both included. `hi` must not be negative, because it is cast
// to unsigned below.
bool readInt(const json& obj, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t& out,
             std::string& problem) {
  const auto it = obj.find(key);
  if (it == obj.end() || !it->is_number_integer()) {
    problem = quoted(key) + (it == obj.end() ? " is missing" : " is not an integer");
    return false;
  }
  // The parser stores non-negative literals as unsigned. Testing against `hi` before the signed
  // cast keeps 18446744073709551615 from turning into -1; negative literals take the other branch.
  const bool inRange = it->is_number_unsigned()
                           ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(hi) &&
                                 static_cast<std::int64_t>(it->get<std::uint64_t>()) >= lo
                           : it->get<std::int64_t>() >= lo && it->get<std::int64_t>() <= hi;
  if (!inRange) {
    problem = quoted(key) + " must be " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  out = it->get<std::int64_t>();
  return true;
}

// Keeps an id usable as one path segment after kRunsPath, where / ? # % have a meaning of their
// own. Spaces, control characters and bytes from 0x80 up fail the range test.
bool validId(const std::string& id, const char* key, std::string& problem) {
  if (id.empty() || id.size() > kMaxIdBytes) {
    problem = quoted(key) + " must be 1 to " + std::to_string(kMaxIdBytes) + " bytes long";
    return false;
  }
  for (unsigned char c : id)
    if (c < 0x21 || c > 0x7e || c == '/' || c == '?' || c == '#' || c == '%') {
      problem = quoted(key) + " may hold printable ASCII only, without / ? # %";
      return false;
    }
  return true;
}

json entryJson(const Entry& e) {
  return json{
      {"rank", e.rank}, {"name", e.name}, {"level", e.level}, {"bike", e.bike}, {"clock_steps", e.clockSteps},
      {"run", e.run}};
}

// Numbers go into 64-bit locals and are narrowed at the end, once their bounds guarantee that they
// fit int and uint32_t. The name passes two checks: readString for type and length, then validName
// for its characters.
bool readEntry(const json& j, Entry& e, std::string& problem) {
  if (!j.is_object()) {
    problem = "an entry is not an object";
    return false;
  }
  std::int64_t rank = 0, level = 0, bike = 0, steps = 0;
  if (!readInt(j, "rank", 1, INT32_MAX, rank, problem) || !readInt(j, "level", 1, kLevels, level, problem) ||
      !readInt(j, "bike", 1, kBikes, bike, problem) ||
      !readInt(j, "clock_steps", 0, UINT32_MAX, steps, problem) ||
      !readString(j, "name", e.name, problem, kMaxNameChars) ||
      !readString(j, "run", e.run, problem, kMaxIdBytes))
    return false;
  std::string why;
  if (!validName(e.name, &why)) {
    problem = "\"name\" " + why;
    return false;
  }
  if (!validId(e.run, "run", problem)) return false;
  e.rank = static_cast<int>(rank);
  e.level = static_cast<int>(level);
  e.bike = static_cast<int>(bike);
  e.clockSteps = static_cast<std::uint32_t>(steps);
  return true;
}

// The count is checked before an entry is read. One bad entry fails the list and leaves those
// before it in `out`.
bool readEntries(const json& arr, std::vector<Entry>& out, std::size_t most, std::string& problem) {
  if (!arr.is_array() || arr.size() > most) {
    problem = "the list is not an array of at most " + std::to_string(most) + " entries";
    return false;
  }
  out.clear();
  for (const json& j : arr) {
    Entry e;
    if (!readEntry(j, e, problem)) return false;
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool validName(std::string_view name, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return false;
  };
  if (name.size() < kMinNameChars || name.size() > kMaxNameChars)
    return fail("must be 3 to 16 characters long");
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '-' || c == '_';
    if (!ok) return fail("may hold only letters, digits, spaces, '-' and '_'");
  }
  // front() and back() need a non-empty name, which the length check above guarantees.
  if (name.front() == ' ' || name.back() == ' ') return fail("may not start or end with a space");
  return true;
}

std::string base64Encode(std::string_view bytes) {
  // For 5 bytes this reserves 4 * ((5 + 2) / 3) + 1 = 9 bytes, of which 8 are kept.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // + the NUL EVP_EncodeBlock writes
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Checks length, alphabet and padding itself, because EVP_DecodeBlock trims white space at the
// ends of its input instead of refusing it.
bool base64Decode(std::string_view text, std::string& bytes) {
  if (text.size() % 4 != 0) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '/' || c == '='))
      return false;
  const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  // '=' may stand only as the last one or two characters: "T=Q=" has pad 1 and is refused for the
  // '=' left in "T=Q".
  if (text.substr(0, text.size() - pad).find('=') != std::string_view::npos) return false;
  bytes.assign(text.size() / 4 * 3, '\0');
  // Empty text counts as success with no bytes. decodeSubmission then refuses the empty replay,
  // while decodeGhost accepts an empty track.
  if (text.empty()) return true;
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  // "TWE=" decodes to 3 bytes; less 1 for the padding, the 2 bytes of "Ma" remain.
  bytes.resize(static_cast<std::size_t>(n) - pad);  // EVP_DecodeBlock counts the padding as bytes
  return true;
}

// The replay is raw bytes, which a JSON string cannot carry unless they are UTF-8, hence the
// base64.
std::string encodeSubmission(const Submission& s) {
  return json{{"id", s.id},
              {"install_id", s.installId},
              {"name", s.name},
              {"build_version", s.buildVersion},
              {"level", s.level},
              {"bike", s.bike},
              {"clock_steps", s.clockSteps},
              {"replay", base64Encode(s.replay)}}
      .dump();
}

bool decodeSubmission(std::string_view body, Submission& s, std::string& problem) {
  // The limit is 262144 / 3 * 4 + 8192 = 357716 bytes. The largest replay takes 349528 base64
  // characters, leaving 8188 for the rest.
  if (body.size() > kMaxRunBodyBytes) {
    problem = "the body is larger than " + std::to_string(kMaxRunBodyBytes) + " bytes";
    return false;
  }
  const json j = parseBounded(body, 1);
  if (j.is_discarded() || !j.is_object()) {
    problem = "the body is not one flat JSON object";
    return false;
  }
  std::int64_t level = 0, bike = 0, steps = 0;
  std::string replay64, why;
  // The name may be 64 bytes here, above validName's 16, so that one of 17 to 64 bytes is reported
  // below with the bad_name code instead of as a plain length problem.
  if (!readString(j, "id", s.id, problem, kMaxIdBytes) || !validId(s.id, "id", problem) ||
      !readString(j, "install_id", s.installId, problem, kMaxIdBytes) ||
      !validId(s.installId, "install_id", problem) ||
      !readString(j, "build_version", s.buildVersion, problem, 64) ||
      !readString(j, "name", s.name, problem, 64) ||
      !readString(j, "replay", replay64, problem, kMaxRunBodyBytes))
    return false;
  // A level or bike that is missing or not an integer gets the same out_of_range prefix as one
  // beyond its bounds; clock_steps gets none.
  if (!readInt(j, "level", 1, kLevels, level, problem) || !readInt(j, "bike", 1, kBikes, bike, problem)) {
    problem = std::string(reason::kOutOfRange) + ": " + problem;
    return false;
  }
  if (!readInt(j, "clock_steps", 1, UINT32_MAX, steps, problem)) return false;
  if (!validName(s.name, &why)) {
    problem = std::string(reason::kBadName) + ": \"name\" " + why;
    return false;
  }
  if (!base64Decode(replay64, s.replay)) {
    problem = "\"replay\" is not base64";
    return false;
  }
  if (s.replay.empty() || s.replay.size() > kMaxReplayBytes) {
    problem = "\"replay\" must be 1 to " + std::to_string(kMaxReplayBytes) + " bytes";
    return false;
  }
  s.level = static_cast<int>(level);
  s.bike = static_cast<int>(bike);
  s.clockSteps = static_cast<std::uint32_t>(steps);
  return true;
}

// encodeRunStatus and decodeRunStatus both take their words from here, so the two agree. A new
// state needs a case here and a place in decodeRunStatus's list.
const char* runStateName(RunState s) {
  switch (s) {
    case RunState::Queued:
      return "queued";
    case RunState::Verifying:
      return "verifying";
    case RunState::Verified:
      return "verified";
    case RunState::Rejected:
      return "rejected";
  }
  return "queued";
}

std::string encodeRunStatus(const RunStatus& s) {
  json j{{"id", s.id}, {"state", runStateName(s.state)}};
  // The reason and rank go out only in the state they belong to, and decodeRunStatus demands them
  // in just those states.
  if (s.state == RunState::Rejected) j["reason"] = s.reason;
  if (s.state == RunState::Verified) j["rank"] = s.rank;
  return j.dump();
}

bool decodeRunStatus(std::string_view body, RunStatus& s, std::string& problem) {
  const json j = parseBounded(body, 1);
  if (j.is_discarded() || !j.is_object()) {
    problem = "the answer is not one flat JSON object";
    return false;
  }
  std::string state;
  if (!readString(j, "id", s.id, problem, kMaxIdBytes) || !readString(j, "state", state, problem, 16))
    return false;
  bool known = false;
  for (RunState st : {RunState::Queued, RunState::Verifying, RunState::Verified, RunState::Rejected})
    if (state == runStateName(st)) {
      s.state = st;
      known = true;
    }
  if (!known) {
    problem = "\"state\" is not one of queued, verifying, verified, rejected";
    return false;
  }
  // Reset so that a reused `s` does not keep the reason or rank of an earlier answer.
  s.reason.clear();
  s.rank = 0;
  if (s.state == RunState::Rejected && !readString(j, "reason", s.reason, problem, 32)) return false;
  if (s.state == RunState::Verified) {
    std::int64_t rank = 0;
    if (!readInt(j, "rank", 1, INT32_MAX, rank, problem)) return false;
    s.rank = static_cast<int>(rank);
  }
  return true;
}

std::string encodeBoard(const Board& b) {
  // Starts as an array because a default json is null: an empty board would go out as "top":null,
  // which readEntries refuses.
  json top = json::array();
  for (const Entry& e : b.top) top.push_back(entryJson(e));
  return json{
      {"level", b.level}, {"bike", b.bike}, {"top", top}, {"own", b.own ? entryJson(*b.own) : json(nullptr)}}
      .dump();
}

bool decodeBoard(std::string_view body, Board& b, std::string& problem) {
  const json j = parseBounded(body, 3);
  // contains() has to come before j["top"], since operator[] on a const json must not be given a
  // missing key.
  if (j.is_discarded() || !j.is_object() || !j.contains("top")) {
    problem = "the answer is not a board";
    return false;
  }
  std::int64_t level = 0, bike = 0;
  if (!readInt(j, "level", 1, kLevels, level, problem) || !readInt(j, "bike", 1, kBikes, bike, problem) ||
      !readEntries(j["top"], b.top, kTopCount, problem))
    return false;
  b.level = static_cast<int>(level);
  b.bike = static_cast<int>(bike);
  b.own.reset();
  // A missing "own" and a null one both mean no entry; encodeBoard writes null.
  if (j.contains("own") && !j["own"].is_null()) {
    Entry own;
    if (!readEntry(j["own"], own, problem)) return false;
    b.own = std::move(own);
  }
  return true;
}

std::string encodeRecords(const std::vector<Entry>& records) {
  json list = json::array();
  for (const Entry& e : records) list.push_back(entryJson(e));
  return json{{"records", list}}.dump();
}

bool decodeRecords(std::string_view body, std::vector<Entry>& records, std::string& problem) {
  const json j = parseBounded(body, 3);
  if (j.is_discarded() || !j.is_object() || !j.contains("records")) {
    problem = "the answer is not a list of records";
    return false;
  }
  // The cap is kLevels, so a list of 21 entries is refused whole.
  return readEntries(j["records"], records, kLevels, problem);
}

std::string encodeGhost(const Ghost& g) {
  return json{{"entry", entryJson(g.entry)}, {"track", base64Encode(g.track)}}.dump();
}

bool decodeGhost(std::string_view body, Ghost& g, std::string& problem) {
  // Depth 2 admits the entry object but no container inside it.
  const json j = parseBounded(body, 2);
  if (j.is_discarded() || !j.is_object() || !j.contains("entry")) {
    problem = "the answer is not a ghost";
    return false;
  }
  std::string track64;
  // The track's limit applies to its base64 text: 4 * 262144 = 1048576 characters, which decode to
  // at most 786432 bytes.
  if (!readEntry(j["entry"], g.entry, problem) ||
      !readString(j, "track", track64, problem, 4 * kMaxReplayBytes))
    return false;
  if (!base64Decode(track64, g.track)) {
    problem = "\"track\" is not base64";
    return false;
  }
  return true;
}

}  // namespace tc::sdk::wire::board

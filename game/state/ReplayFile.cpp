/*
 * Turns a recorded run into bytes and back, and writes them to or reads them from disk. encode
 * puts magic, version and header fields first, then the two control channels, splits, presses and
 * holds, and ends with a checksum over all of it. decode checks magic, version, length and
 * checksum, then reads the fields in exactly the order encode wrote them, since nothing in the
 * bytes names a field. It fills a separate run and replaces this one only when every check has
 * passed.
 */
#include "game/state/ReplayFile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/FileRead.h"
#include "platform/store/DurableFile.h"

namespace tc {

namespace {

constexpr char kMagic[8] = {'T', 'C', 'R', 'E', 'P', 'L', 'A', 'Y'};
/// Larger files are refused unread: days of riding.
constexpr uintmax_t kMaxFileBytes = 64u << 20;
/// Longest button name kept; longer ones are cut.
constexpr size_t kMaxName = 255;
/// Riding steps a file may hold: about 11.5 days of riding at 50 steps a second.
constexpr uint64_t kMaxSteps = 50'000'000;

/// The characters a scene object's name may hold, as a press names it.
bool nameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ' ';
}

/// One word of a recorded action: a name, an operation or a number ("Class.op", "-3.5", "level07").
bool actionWord(std::string_view w) {
  // An empty word comes from two spaces in a row or from a space right after the action mark.
  if (w.empty() || w.size() > 64) return false;
  for (char c : w)
    if (!nameChar(c) || c == ' ') return false;
  return true;
}

// The common reflected CRC-32, one table lookup per byte, with the table built on the first call.
// encode and decode both depend on it, so a change here makes existing files fail their checksum.
uint32_t crc32(const uint8_t* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Appends to one growing buffer and checks no values: limits and order are up to encode.
class Writer {
 public:
  std::vector<uint8_t> out;
  void u8(uint8_t v) { out.push_back(v); }
  // Lowest byte first whatever the machine's own order: 0x0102 in two bytes is written as 02 01.
  void fixed(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Seven bits per byte, lowest group first, with the top bit set while more follow. 300 becomes
  // AC 02: its low seven bits are 2C, and 300 >> 7 is 2.
  void varint(uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  /// One channel as (value, run length) pairs, preceded by the number of runs.
  void runs(const std::vector<int8_t>& values) {
    // The values 5, 5, 5, 0 become the pairs (5, 3) and (0, 1), written as the bytes 2, 5, 3, 0,
    // 1.
    std::vector<std::pair<int8_t, uint64_t>> rle;
    for (int8_t v : values) {
      if (!rle.empty() && rle.back().first == v)
        ++rle.back().second;
      else
        rle.push_back({v, 1});
    }
    varint(rle.size());
    for (auto& [v, n] : rle) {
      u8(static_cast<uint8_t>(v));
      varint(n);
    }
  }
};

// Walks over bytes it does not own, so the buffer must outlive it. After the first failure each
// further read gives zero or an empty result and moves nothing; decode can therefore read many
// fields in a row and test ok() before it relies on a value.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool ok() const { return ok_; }
  const std::string& what() const { return what_; }
  uint8_t u8(const char* field) {
    if (!need(1, field)) return 0;
    return *p_++;
  }
  uint64_t fixed(int bytes, const char* field) {
    if (!need(static_cast<size_t>(bytes), field)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(*p_++) << (8 * i);
    return v;
  }
  // The reverse of Writer::varint: AC 02 gives 0x2C + (2 << 7) = 300. Ten groups of seven bits
  // cover 64 bits, so a tenth byte that still announces another is refused.
  uint64_t varint(const char* field) {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = u8(field);
      if (!ok_) return 0;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    fail(std::string("bad number in ") + field);
    return 0;
  }
  void runs(std::vector<int8_t>& out, uint64_t expected, const char* field) {
    uint64_t count = varint(field);
    out.clear();
    // count needs no limit of its own: a run must add at least one step and may not pass expected,
    // so a huge count soon meets a refused run or the end of the data.
    for (uint64_t i = 0; ok_ && i < count; ++i) {
      auto v = static_cast<int8_t>(u8(field));
      uint64_t n = varint(field);
      if (!ok_) return;
      // out never grows past expected, so the subtraction cannot wrap, and the length is checked
      // before memory is taken. With 8 of 10 steps read, a run of 3 is refused.
      if (n == 0 || n > expected - out.size() || v < -ReplayRun::kControlScale) {
        fail(std::string("bad run in ") + field);
        return;
      }
      out.insert(out.end(), static_cast<size_t>(n), v);
    }
    if (ok_ && out.size() != expected)
      fail(std::string(field) + " holds " + std::to_string(out.size()) + " steps of " +
           std::to_string(expected));
  }
  /// A count stored in a u32 field of the run: a larger number cannot have been written.
  uint32_t count32(const char* field) {
    const uint64_t v = varint(field);
    if (ok_ && v > UINT32_MAX) fail(std::string(field) + " " + std::to_string(v) + " out of range");
    return static_cast<uint32_t>(v);
  }
  std::string str(size_t n, const char* field) {
    if (!need(n, field)) return {};
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  void fail(std::string why) {
    // Only the first reason is kept, as later failures merely follow from it.
    if (ok_) what_ = std::move(why);
    ok_ = false;
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }

 private:
  bool need(size_t n, const char* field) {
    if (!ok_) return false;
    // Compared with the bytes left; adding n to p_ first could form a pointer beyond the buffer.
    if (left() < n) {
      fail(std::string("cut short in ") + field);
      return false;
    }
    return true;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
  std::string what_;
};

}  // namespace

// Maps a control value to a whole number from -kControlScale to kControlScale. Values outside -1
// to 1 are clamped, so 2.0 is stored like 1.0, but NaN and the infinities become 0.
int8_t ReplayRun::quantize(float c) {
  if (!std::isfinite(c)) return 0;
  const float q = std::round(std::fmax(-1.0f, std::fmin(1.0f, c)) * kControlScale);
  return static_cast<int8_t>(q);
}

// Empty when the run can be ridden by this build. decode reads the simulation number without
// comparing it, so a run that decoded well can still have a mismatch here.
std::string ReplayRun::simulationMismatch() const {
  if (simulation == kSimulation) return {};
  return "recorded by simulation version " + std::to_string(simulation) +
         "; this build rides simulation version " + std::to_string(kSimulation) + " and cannot ride it again";
}

// Decides which press names a file may hold; decode refuses the whole file when one fails. why may
// be null when the caller wants only the answer.
bool ReplayRun::validPress(std::string_view name, std::string* why) {
  auto refuse = [&](const char* what) {
    if (why) *why = what;
    return false;
  };
  if (name.empty() || name == kResetPress) return true;  // the back key, the reset
  // Actions are split into words and judged by actionWords, so the 64-character limit on button
  // names does not apply to them.
  if (name[0] == kActionMark) {
    std::vector<std::string> words;
    if (!actionWords(name, words)) return refuse("not a call or warp of plain words");
    return true;
  }
  if (name.size() > 64) return refuse("a button name longer than 64 characters");
  if (name.front() == ' ' || name.back() == ' ') return refuse("a button name starts or ends with a space");
  for (char c : name)
    if (!nameChar(c)) return refuse("a button name holds a character no object name may hold");
  return true;
}

bool ReplayRun::actionWords(std::string_view press, std::vector<std::string>& words) {
  words.clear();
  if (press.empty() || press[0] != kActionMark) return false;
  std::string_view rest = press.substr(1);
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    const std::string_view w = rest.substr(0, space);
    if (!actionWord(w)) return false;
    words.emplace_back(w);
    if (space == std::string_view::npos) break;
    rest = rest.substr(space + 1);
    if (rest.empty()) return false;  // a trailing space
  }
  if (words.empty() || (words[0] != "call" && words[0] != "warp")) return false;
  // A call needs a second word with a dot in it, while a warp may stand alone.
  if (words[0] == "call" && (words.size() < 2 || words[1].find('.') == std::string::npos)) return false;
  return words.size() <= 8;
}

const char* ReplayRun::resultName(Result r) {
  switch (r) {
    case Result::Complete:
      return "complete";
    case Result::Failed:
      return "failed";
    default:
      return "unfinished";
  }
}

std::vector<uint8_t> ReplayRun::encode() const {
  Writer w;
  w.out.insert(w.out.end(), std::begin(kMagic), std::end(kMagic));
  w.fixed(kVersion, 2);
  w.fixed(simulation, 2);
  w.fixed(contentHash, 8);
  w.fixed(randomState, 8);
  // The accumulator's bits are copied as they are, so the phase comes back exactly, without
  // rounding through text.
  uint64_t acc = 0;
  std::memcpy(&acc, &fixedAccumulator, sizeof acc);
  w.fixed(acc, 8);
  w.u8(level);
  w.u8(rider);
  w.u8(static_cast<uint8_t>(mode));
  w.u8(tutorialSeen);
  w.u8(unlockedLevels);
  w.u8(storySeen);
  w.u8(static_cast<uint8_t>(result));
  w.varint(resultStep);
  w.varint(clockSteps);
  w.fixed(finalPose, 8);
  w.varint(frames);
  // One step count serves both channels: steer must be as long as throttle, or decode refuses the
  // file.
  w.varint(throttle.size());
  w.runs(throttle);
  w.runs(steer);
  w.varint(splits.size());
  for (uint32_t s : splits) w.varint(s);
  w.varint(presses.size());
  // Presses must be in ascending frame order. Frames 100 and 130 are stored as 100 and 30; an
  // earlier frame after a later one would wrap to a huge difference.
  uint32_t last = 0;
  for (const Press& p : presses) {
    w.varint(p.frame - last);  // frames since the previous press
    last = p.frame;
    w.varint(p.step);
    // The length goes into a single byte, so a longer name must be cut before it is written.
    const size_t n = std::min(p.name.size(), kMaxName);
    w.u8(static_cast<uint8_t>(n));
    w.out.insert(w.out.end(), p.name.begin(), p.name.begin() + static_cast<std::ptrdiff_t>(n));
  }
  w.varint(holds.size());
  // Holds count from frame 0 again, independent of the presses, and need ascending frames as well.
  last = 0;
  for (const Hold& h : holds) {
    w.varint(h.frame - last);  // frames since the previous hold began
    last = h.frame;
    w.varint(h.frames);
  }
  // The sum is worked out before its own four bytes are appended, so it covers everything from the
  // magic on.
  w.fixed(crc32(w.out.data(), w.out.size()), 4);
  // The move is spelled out because a member of a local object is not moved on return by itself.
  return std::move(w.out);
}

bool ReplayRun::decode(const std::vector<uint8_t>& bytes, std::string& error) {
  // The length is tested first, so memcmp cannot read past a short file.
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a replay file (it does not start with TCREPLAY)";
    return false;
  }
  Reader r(bytes.data() + sizeof kMagic, bytes.size() - sizeof kMagic);
  // A file that ends within the version leaves r not ok, skips both version messages and is caught
  // by the length check below.
  const auto version = static_cast<uint16_t>(r.fixed(2, "version"));
  if (r.ok() && version == 1) {
    error = "recorded by simulation version 1; this build rides simulation version " +
            std::to_string(kSimulation) + " and cannot ride it again";
    return false;
  }
  // Checked before the checksum, so a file of another version is reported as such, not as damaged.
  if (r.ok() && version != kVersion) {
    error = "replay version " + std::to_string(version) + " is not supported (this build reads version " +
            std::to_string(kVersion) + ")";
    return false;
  }
  // 8 bytes of magic, 2 of version and 4 of checksum make 14, the least that keeps the
  // subtractions below from wrapping.
  if (bytes.size() < sizeof kMagic + 6) {
    error = "replay file cut short after " + std::to_string(bytes.size()) + " bytes";
    return false;
  }
  const size_t body = bytes.size() - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= static_cast<uint32_t>(bytes[body + static_cast<size_t>(i)]) << (8 * i);
  if (crc32(bytes.data(), body) != stored) {
    error = "replay file damaged or cut short (checksum mismatch over " + std::to_string(bytes.size()) +
            " bytes)";
    return false;
  }
  // Starts after the magic and version, 10 bytes in, and stops before the checksum.
  Reader in(bytes.data() + sizeof kMagic + 2, body - sizeof kMagic - 2);
  ReplayRun run;
  run.simulation = static_cast<uint16_t>(in.fixed(2, "simulation"));
  run.contentHash = in.fixed(8, "content hash");
  run.randomState = in.fixed(8, "random state");
  uint64_t acc = in.fixed(8, "fixed-step phase");
  std::memcpy(&run.fixedAccumulator, &acc, sizeof acc);
  run.level = in.u8("level");
  run.rider = in.u8("rider");
  const uint8_t mode = in.u8("mode");
  run.tutorialSeen = in.u8("tutorial");
  run.unlockedLevels = in.u8("progress");
  run.storySeen = in.u8("story seen");
  const uint8_t result = in.u8("result");
  run.resultStep = in.count32("result step");
  run.clockSteps = in.count32("clock");
  run.finalPose = in.fixed(8, "final pose");
  run.frames = in.count32("frames");
  const uint64_t steps = in.varint("step count");
  // A run of any length takes only a few bytes, so the file's size does not bound the steps; this
  // limit bounds the memory the channels take.
  if (in.ok() && steps > kMaxSteps) in.fail("step count " + std::to_string(steps) + " too large");
  in.runs(run.throttle, steps, "throttle");
  in.runs(run.steer, steps, "steer");
  const uint64_t splits = in.varint("split count");
  // Each split takes at least one byte, so a count above the bytes left cannot be genuine.
  if (in.ok() && splits > in.left()) in.fail("split count too large");
  for (uint64_t i = 0; in.ok() && i < splits; ++i) run.splits.push_back(in.count32("splits"));
  const uint64_t presses = in.varint("press count");
  if (in.ok() && presses > in.left()) in.fail("press count too large");
  uint64_t frame = 0;
  for (uint64_t i = 0; in.ok() && i < presses; ++i) {
    // The stored differences are summed in 64 bits, so that a total beyond 32 bits can be seen by
    // the next check.
    frame += in.varint("presses");
    if (in.ok() && frame > UINT32_MAX) in.fail("press frame out of range");
    const uint32_t step = in.count32("presses");
    const uint8_t n = in.u8("presses");
    run.presses.push_back({static_cast<uint32_t>(frame), step, in.str(n, "presses")});
    std::string why;
    if (in.ok() && !validPress(run.presses.back().name, &why))
      in.fail("press " + std::to_string(i + 1) + ": " + why);
  }
  const uint64_t holds = in.varint("hold count");
  if (in.ok() && holds > in.left()) in.fail("hold count too large");
  frame = 0;
  for (uint64_t i = 0; in.ok() && i < holds; ++i) {
    frame += in.varint("holds");
    const auto frames = static_cast<uint32_t>(in.varint("holds"));
    run.holds.push_back({static_cast<uint32_t>(frame), frames});
  }
  // Bytes left over mean that reader and writer disagree about the layout, even though the
  // checksum matched.
  if (in.ok() && in.left() != 0) in.fail(std::to_string(in.left()) + " stray bytes after the holds");
  if (in.ok() && (run.level < 1 || run.level > 20))
    in.fail("level " + std::to_string(run.level) + " out of 1-20");
  if (in.ok() && (run.rider < 1 || run.rider > 9))
    in.fail("rider " + std::to_string(run.rider) + " out of 1-9");
  // Mode and result stay plain bytes until here, so that only known values are cast to their
  // enums.
  if (in.ok() && mode > 1) in.fail("unknown mode " + std::to_string(mode));
  if (in.ok() && result > 2) in.fail("unknown result " + std::to_string(result));
  if (!in.ok()) {
    error = "replay file damaged: " + in.what();
    return false;
  }
  run.mode = static_cast<Mode>(mode);
  run.result = static_cast<Result>(result);
  *this = std::move(run);
  return true;
}

bool ReplayRun::save(const std::string& path, std::string& error) const {
  std::error_code ec;
  // With an error code passed in, a directory that already exists or cannot be made raises no
  // exception; the result of the save is what replace returns.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::vector<uint8_t> bytes = encode();
  // A fresh temporary file (a link or FIFO planted at its name is removed, never followed or
  // opened), synced and renamed over the target: nothing there blocks or is written through.
  return DurableFile::replace(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {}, error);
}

bool ReplayRun::load(const std::string& path, std::string& error) {
  std::string raw;
  switch (readRegularFile(path, kMaxFileBytes, raw, error)) {
    case FileReadStatus::Ok:
      break;
    case FileReadStatus::Missing:
      error = "cannot read " + path;
      return false;
    case FileReadStatus::NotRegular:
      error = path + ": not a regular file";
      return false;
    case FileReadStatus::TooLarge:
      error = path + ": too large for a replay file";
      return false;
    default:
      // A reason already given by the reader is kept; the general one only fills an empty message.
      if (error.empty()) error = "cannot read " + path;
      return false;
  }
  const std::vector<uint8_t> bytes(raw.begin(), raw.end());
  if (!decode(bytes, error)) {
    // decode knows nothing of files, so the path is put in front of its message here.
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace tc

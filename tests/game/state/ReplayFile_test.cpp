/*
 * Checks the replay file format from both sides: a run that is encoded and decoded comes back the
 * same, and bytes that are not a sound replay are refused with a reason. Most tests start from
 * sampleRun(), compare with same(), and damage the encoded bytes at known places. Where the damage
 * must get past the checksum to reach a later check, reseal() writes a matching one. A run from
 * another simulation still decodes; simulationMismatch() reports it separately.
 */
#include "game/state/ReplayFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tc::test {

namespace {

/// A run with every field set away from its default, inputs that change often and presses.
ReplayRun sampleRun(size_t steps) {
  ReplayRun r;
  r.contentHash = 0x0123456789ABCDEFull;
  r.randomState = 0xFEDCBA9876543210ull;
  r.fixedAccumulator = 1.0 / 60.0;
  r.level = 20;
  r.rider = 9;
  r.mode = ReplayRun::Mode::TimeTrial;
  r.tutorialSeen = 1;
  r.unlockedLevels = 21;
  r.storySeen = 1;
  r.result = ReplayRun::Result::Complete;
  // Three steps give 0. One step wraps around in unsigned arithmetic to 4294967294, so the round
  // trip also carries a number near the top of the range.
  r.resultStep = static_cast<uint32_t>(steps - 3);
  r.clockSteps = 4321;
  r.finalPose = 0xAAAA5555AAAA5555ull;
  r.frames = 70000;
  for (size_t i = 0; i < steps; ++i) {
    // Throttle holds 127 for 300 steps, then -127 for 100. Steer keeps each value for 7 steps and
    // climbs from -127 to 127, a full sweep in 1785 steps.
    r.throttle.push_back(static_cast<int8_t>(i % 400 < 300 ? 127 : -127));
    r.steer.push_back(static_cast<int8_t>(static_cast<int>(i / 7 % 255) - 127));
  }
  r.splits = {1200, 2400, 4321};
  // The presses include an empty name, two entries with the same first number, and numbers too
  // large for 16 bits.
  r.presses = {{0, 0, "dialogBox"}, {12, 0, ""}, {12, 30, "pauseButton"}, {90000, 200000, "resumeButton"}};
  r.holds = {{3, 180}, {5000, 1}, {69000, 1000}};
  return r;
}

bool same(const ReplayRun& a, const ReplayRun& b) {
  // The accumulator is compared by its bytes, because == would take 0.0 and -0.0 for equal. A
  // field added to the run has to be added here too, or its loss would go unnoticed.
  return a.contentHash == b.contentHash && a.randomState == b.randomState &&
         std::memcmp(&a.fixedAccumulator, &b.fixedAccumulator, sizeof(double)) == 0 && a.level == b.level &&
         a.rider == b.rider && a.mode == b.mode && a.tutorialSeen == b.tutorialSeen && a.result == b.result &&
         a.resultStep == b.resultStep && a.clockSteps == b.clockSteps && a.finalPose == b.finalPose &&
         a.frames == b.frames && a.throttle == b.throttle && a.steer == b.steer && a.splits == b.splits &&
         a.presses == b.presses && a.simulation == b.simulation && a.unlockedLevels == b.unlockedLevels &&
         a.storySeen == b.storySeen && a.holds == b.holds;
}

/// Re-seals a hand-changed file with a valid checksum, as a tampering tool would.
void reseal(std::vector<uint8_t>& bytes) {
  // Drops the old four-byte checksum, so the input must hold at least four bytes.
  bytes.resize(bytes.size() - 4);
  // The checksum is a CRC-32 (zlib's), computed here the long way.
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  // Stored lowest byte first: 0x11223344 is appended as 44 33 22 11.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(c >> (8 * i)));
}

}  // namespace

TEST(ReplayFile, RoundTripKeepsEveryFieldAndInput) {
  for (size_t steps : {size_t{3}, size_t{1}, size_t{20000}}) {
    SCOPED_TRACE(steps);
    const ReplayRun run = sampleRun(steps);
    ReplayRun back;
    std::string err;
    ASSERT_TRUE(back.decode(run.encode(), err)) << err;
    EXPECT_TRUE(same(run, back));
  }
  // A run with nothing filled in must also produce a file that decodes.
  ReplayRun empty, back;
  std::string err;
  ASSERT_TRUE(back.decode(empty.encode(), err)) << err;
  EXPECT_TRUE(same(empty, back));
}

TEST(ReplayFile, QuantizedControlsStayInRangeAndKeepTheirSign) {
  struct Case {
    float in;
    int8_t q;
  };
  // Values beyond full scale are clamped, so 2.5 gives 127, and 0.5 x 127 = 63.5 rounds to 64. NaN
  // and infinity give 0, not full throttle or steer.
  for (Case c : {Case{1.0f, 127}, Case{-1.0f, -127}, Case{0.0f, 0}, Case{2.5f, 127}, Case{-7.0f, -127},
                 Case{0.5f, 64}, Case{NAN, 0}, Case{INFINITY, 0}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ReplayRun::quantize(c.in), c.q);
  }
  // The value a run consumes is the stored one read back: recording it again changes nothing.
  for (int q = -127; q <= 127; ++q)
    EXPECT_EQ(ReplayRun::quantize(ReplayRun::control(static_cast<int8_t>(q))), q);
}

TEST(ReplayFile, TwoMinutesOfRidingIsSmall) {
  // 6,000 steps of keyboard riding: throttle held, steer flicked every half second.
  ReplayRun r;
  // Stored as one byte per step and control this would take 12,000 bytes. It has only 13 throttle
  // runs and 240 steer runs of 25 steps, so the limit holds only if equal steps are stored as
  // runs.
  for (int i = 0; i < 6000; ++i) {
    r.throttle.push_back(i % 900 < 800 ? 127 : -127);
    r.steer.push_back(static_cast<int8_t>(i / 25 % 3 == 0 ? 0 : (i / 25 % 3 == 1 ? 127 : -127)));
  }
  EXPECT_LT(r.encode().size(), 2000u);
}

TEST(ReplayFile, DamagedAndForeignFilesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = sampleRun(500).encode();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a replay file"});
  cases.push_back({"another format", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "not a replay file"});
  cases.push_back({"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "cut short"});
  // The last length lacks a single byte. Its checksum cannot match either, yet the reason must be
  // "cut short" and not "damaged".
  for (size_t keep : {size_t{12}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(keep)),
                     "cut short"});
  std::vector<uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  cases.push_back({"one bit flipped", flipped, "damaged"});
  std::vector<uint8_t> newer = good;
  // The version follows the eight magic bytes. The checksum is left stale on purpose: the version
  // has to be judged first, or this file would be called damaged.
  newer[8] = 9;
  cases.push_back({"newer version", newer, "version 9 is not supported"});
  // The first format: every such file was ridden by simulation 1, which this build is not.
  std::vector<uint8_t> first = good;
  first[8] = 1;
  cases.push_back({"first format", first, "recorded by simulation version 1"});
  std::vector<uint8_t> longer = good;
  // The extra bytes go in front of the four checksum bytes, and the new checksum covers them, so
  // only a check for leftover data can refuse the file.
  longer.insert(longer.end() - 4, {1, 2, 3});
  reseal(longer);
  cases.push_back({"stray bytes", longer, "stray bytes"});
  ReplayRun badLevel = sampleRun(10);
  // encode() writes the level as it is; the range is enforced when the file is read.
  badLevel.level = 25;
  cases.push_back({"level out of range", badLevel.encode(), "level 25"});
  ReplayRun badRider = sampleRun(10);
  badRider.rider = 0;
  cases.push_back({"rider out of range", badRider.encode(), "rider 0"});
  // Run lengths that add up to more steps than the count says.
  ReplayRun shortCount = sampleRun(10);
  std::vector<uint8_t> overrun = shortCount.encode();
  // The sum is 57, the index of the step count. The assertion below stops the test if a change of
  // layout moves it.
  const size_t stepsAt = 8 + 2 + 2 + 24 + 7 + 1 + 2 + 8 + 3;  // after frames (70000 takes 3 bytes)
  ASSERT_EQ(overrun[stepsAt], 10);
  // All ten throttle steps are 127 and form one run of 10, which no longer fits a count of 9.
  overrun[stepsAt] = 9;
  reseal(overrun);
  cases.push_back({"runs past the step count", overrun, "bad run in throttle"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target already holds a run of two steps, so a decode that fills in some fields before
    // failing would show up in same().
    ReplayRun r = sampleRun(2);
    const ReplayRun before = r;
    std::string err;
    EXPECT_FALSE(r.decode(c.bytes, err));
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(same(r, before)) << "a refused file leaves the run as it was";
  }
}

TEST(ReplayFile, ARunOfAnotherSimulationIsNamedAsSuch) {
  ReplayRun r = sampleRun(5);
  EXPECT_EQ(r.simulationMismatch(), "");
  // Decoding must succeed here: the file is sound, and only the comparison with this build's
  // simulation tells that the run cannot be matched. An empty string means no mismatch.
  r.simulation = ReplayRun::kSimulation + 1;
  ReplayRun back;
  std::string err;
  ASSERT_TRUE(back.decode(r.encode(), err)) << err;
  EXPECT_EQ(back.simulation, ReplayRun::kSimulation + 1);
  const std::string why = back.simulationMismatch();
  EXPECT_NE(why.find("simulation version " + std::to_string(ReplayRun::kSimulation + 1)), std::string::npos)
      << why;
  EXPECT_NE(why.find("version " + std::to_string(ReplayRun::kSimulation)), std::string::npos) << why;
}

}  // namespace tc::test

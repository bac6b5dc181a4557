/*
 * Checks that leaderboard messages survive encoding and decoding, and that the decoder turns down
 * bad ones with a text saying why. Submissions start from one valid sample: it is sent through
 * unchanged once, then spoiled one field at a time. Boards, records, ghosts and run states are
 * round-tripped in one test that reuses its output objects, so it also shows whether old content
 * is cleared.
 */
#include "platform/wire/LeaderboardWire.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

namespace tc::sdk::wire::board {
namespace {

Submission sample() {
  Submission s;
  s.id = "run-1";
  s.installId = "install-a";
  s.name = "Rider_9 x";
  s.buildVersion = "1.4.0";
  s.level = 20;
  s.bike = 9;
  s.clockSteps = 4096;
  // The length is given because the bytes hold a NUL: 8 letters, then \0, \x01 and \xff make 11.
  // Without it the string would end after the letters and the round trip would no longer test
  // binary data.
  s.replay = std::string("TCREPLAY\0\x01\xff", 11);
  return s;
}

TEST(LeaderboardWire, SubmissionRoundTripsBinaryReplay) {
  Submission back;
  std::string problem;
  ASSERT_TRUE(decodeSubmission(encodeSubmission(sample()), back, problem)) << problem;
  EXPECT_EQ(back.replay, sample().replay);
  EXPECT_EQ(back.name, "Rider_9 x");
  EXPECT_EQ(back.level, 20);
  EXPECT_EQ(back.bike, 9);
  EXPECT_EQ(back.clockSteps, 4096u);
}

TEST(LeaderboardWire, RefusesEachBadSubmissionNamingWhy) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> spoil;
    const char* expect;  // text the problem must hold
  };
  // The limits are probed just outside: levels 0 and 21, bike 10, names of 2 and 17 characters.
  // The huge level is the largest unsigned 64-bit value, which must be refused and not wrapped
  // into a small number.
  const std::vector<Case> cases = {
      {"level 0", [](auto& j) { j["level"] = 0; }, "out_of_range: \"level\""},
      {"level 21", [](auto& j) { j["level"] = 21; }, "out_of_range: \"level\""},
      {"bike 10", [](auto& j) { j["bike"] = 10; }, "out_of_range: \"bike\""},
      {"huge unsigned level", [](auto& j) { j["level"] = 18446744073709551615ull; }, "out_of_range"},
      {"name too short", [](auto& j) { j["name"] = "ab"; }, "bad_name"},
      {"name too long", [](auto& j) { j["name"] = "abcdefghijklmnopq"; }, "bad_name"},
      {"markup in name", [](auto& j) { j["name"] = "<b>x</b>"; }, "bad_name"},
      {"leading space", [](auto& j) { j["name"] = " abc"; }, "bad_name"},
      {"not base64", [](auto& j) { j["replay"] = "@@@@"; }, "\"replay\" is not base64"},
      {"empty replay", [](auto& j) { j["replay"] = ""; }, "\"replay\" must be"},
      {"id with slash", [](auto& j) { j["id"] = "../x"; }, "\"id\" may hold"},
      {"zero time", [](auto& j) { j["clock_steps"] = 0; }, "\"clock_steps\""},
      {"missing install", [](auto& j) { j.erase("install_id"); }, "\"install_id\" is missing"},
      {"nested value", [](auto& j) { j["name"] = nlohmann::json::array({"abc"}); },
       "not one flat JSON object"},
  };
  for (const Case& c : cases) {
    // Parsed afresh for each case, so one case's damage cannot leak into the next.
    nlohmann::json j = nlohmann::json::parse(encodeSubmission(sample()));
    c.spoil(j);
    Submission s;
    std::string problem;
    EXPECT_FALSE(decodeSubmission(j.dump(), s, problem)) << c.what;
    EXPECT_NE(problem.find(c.expect), std::string::npos) << c.what << ": " << problem;
  }
  Submission s;
  std::string problem;
  EXPECT_FALSE(decodeSubmission(std::string(kMaxRunBodyBytes + 1, ' '), s, problem));
  EXPECT_NE(problem.find("larger than"), std::string::npos);
  // Brackets nested 100000 deep must end in an ordinary refusal, not exhaust the stack.
  EXPECT_FALSE(decodeSubmission(std::string(100000, '[') + std::string(100000, ']'), s, problem));
}

TEST(LeaderboardWire, BoardsRecordsGhostsAndStatusesRoundTrip) {
  // The own entry has rank 57 and is not among the top two, so it has to travel separately from
  // the list.
  Board b{3,
          2,
          {{1, "Ana", 3, 2, 3600, "r1"}, {2, "Bo-b", 3, 2, 3700, "r2"}},
          Entry{57, "Me me", 3, 2, 5000, "r9"}};
  Board back;
  std::string problem;
  ASSERT_TRUE(decodeBoard(encodeBoard(b), back, problem)) << problem;
  ASSERT_EQ(back.top.size(), 2u);
  EXPECT_EQ(back.top[1].name, "Bo-b");
  ASSERT_TRUE(back.own);
  EXPECT_EQ(back.own->rank, 57);
  b.own.reset();
  ASSERT_TRUE(decodeBoard(encodeBoard(b), back, problem)) << problem;
  // back still held an own entry from the first decode, so this also proves that decoding clears
  // it.
  EXPECT_FALSE(back.own);

  std::vector<Entry> records;
  ASSERT_TRUE(decodeRecords(encodeRecords(b.top), records, problem)) << problem;
  EXPECT_EQ(records[0].clockSteps, 3600u);

  Ghost g{b.top[0], std::string("\x00\x01\x02", 3)}, gb;
  ASSERT_TRUE(decodeGhost(encodeGhost(g), gb, problem)) << problem;
  EXPECT_EQ(gb.track, g.track);

  // A reason goes only with Rejected and a rank only with Verified; for the other states the empty
  // reason and rank 0 must come back as they were.
  for (RunState st : {RunState::Queued, RunState::Verifying, RunState::Verified, RunState::Rejected}) {
    RunStatus s{"r1", st, st == RunState::Rejected ? reason::kTampered : "",
                st == RunState::Verified ? 4 : 0},
        sb;
    ASSERT_TRUE(decodeRunStatus(encodeRunStatus(s), sb, problem)) << problem;
    EXPECT_EQ(sb.state, st);
    EXPECT_EQ(sb.reason, s.reason);
    EXPECT_EQ(sb.rank, s.rank);
  }
  // A hostile server's name is refused, never shown.
  EXPECT_FALSE(decodeBoard(R"({"level":1,"bike":1,"top":[{"rank":1,"name":"<script>","level":1,"bike":1,)"
                           R"("clock_steps":1,"run":"a"}],"own":null})",
                           back, problem));
  RunStatus status;
  EXPECT_FALSE(decodeRunStatus(R"({"id":"a","state":"won"})", status, problem));
}

}  // namespace
}  // namespace tc::sdk::wire::board

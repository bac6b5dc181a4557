// The story levels played headless in the shipped GamePlay scene, read from the trace.
#include <string>
#include <vector>

#include "support/game/GameFixture.h"

namespace tc::test {

namespace {

/// One frame of the headless clock, plus the trace's rounding to milliseconds. Scenario taps run
/// at the start of their frame, before the frame's game clock advances, so a delay started by a
/// tap comes due one frame early in loop time.
constexpr double kFrame = 1.0 / 60 + 0.001;

// Returns the text up to and including the first ": ", so "Boss 1: Hello" gives "Boss 1: ". A line
// without that separator gives an empty string, which matches no expected speaker.
std::string speaker(const std::string& line) {
  const auto colon = line.find(": ");
  return colon == std::string::npos ? "" : line.substr(0, colon + 2);
}

}  // namespace

// The checks read times from the trace after the run, so a test can play a whole story in one
// runFor() and still compare exact moments.
class StoryScenesTest : public GameFixture {
 protected:
  std::vector<nlohmann::json> dialogLines() const { return lines("text", "object", "dialogText"); }
  // Gives -1 when nothing was said, a time that no expected value can match.
  double firstLineAt() const {
    auto l = dialogLines();
    return l.empty() ? -1 : l[0]["t"].get<double>();
  }
  /// Taps the dialogue box every second from `from`, `taps` times.
  void tapEverySecond(double from, int taps) {
    // The taps go in as one script; from = 13 with taps = 8 gives taps at 13, 14 and so on up to
    // 20.
    std::string s;
    for (int i = 0; i < taps; ++i) s += "at " + std::to_string(from + i) + " press dialogBox\n";
    script(s);
  }
  // Finds the first change to that value only; later changes are ignored, and -1 means there was
  // none.
  double activeAt(const std::string& object, bool value) const {
    auto l = lines("active", "object", object);
    for (auto& x : l)
      if (x["value"] == value) return x["t"].get<double>();
    return -1;
  }
};

// Two shots of 6 s bring the first line at 12 without a tap. The taps at 13 to 19 show the other
// seven lines, the eighth at 20 closes the box, and the countdown follows 2 s later at 22.
TEST_F(StoryScenesTest, LevelFourRunsTwoLongFadesEightLinesAndHandsOverToTheCountdown) {
  launchLevel(4);
  tapEverySecond(13, 8);
  runFor(24.5);
  EXPECT_DOUBLE_EQ(activeAt("story4Shot0", false), 6.0);
  EXPECT_DOUBLE_EQ(activeAt("story4Shot1", true), 6.0);
  EXPECT_DOUBLE_EQ(activeAt("story4Shot1", false), 12.0);
  EXPECT_DOUBLE_EQ(activeAt("story4Dialogue", true), 12.0);
  const auto said = dialogLines();
  ASSERT_EQ(said.size(), 8u);
  for (size_t i = 0; i < said.size(); ++i) {
    EXPECT_DOUBLE_EQ(said[i]["t"].get<double>(), 12.0 + static_cast<double>(i));
    EXPECT_EQ(speaker(said[i]["text"]), i % 2 == 0 ? "Boss 1: " : "Player: ");
  }
  EXPECT_DOUBLE_EQ(activeAt("dialogBox", false), 20.0);
  const nlohmann::json three = first("text", "text", "3");
  ASSERT_FALSE(three.is_null());
  EXPECT_NEAR(three["t"].get<double>(), 22.0, kFrame);
  EXPECT_EQ(three["object"], "countDownTxt");
  EXPECT_DOUBLE_EQ(activeAt("raceStart", true), three["t"].get<double>());
  EXPECT_DOUBLE_EQ(activeAt("story4Set", false), three["t"].get<double>());
}

// The story clock stands still during the pause while the trace clock goes on, so the first line
// moves from 12 to 12 + 2 = 14.
TEST_F(StoryScenesTest, PausingFromThreeToFiveSecondsMovesLevelFoursFirstLineToFourteen) {
  launchLevel(4);
  script("at 3 call GamePlayManager.pauseGame\nat 5 call GamePlayManager.resumeGame\n");
  runFor(15);
  EXPECT_NEAR(firstLineAt(), 14.0, kFrame);
}

TEST_F(StoryScenesTest, FirstLineOfEachStoryLevel) {
  struct Case {
    int level;
    double at;
    const char* speaker;
  } cases[] = {
      {1, 4.0, "Player: "}, {2, 0.0, "Player: "},  {3, 2.0, "Enemy: "},   {5, 6.0, "Boss 2: "},
      {9, 6.0, "Boss 3: "}, {13, 6.0, "Player: "}, {17, 6.0, "Player: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Several levels are launched within one test, so the previous run is taken down and its trace
    // cleared; otherwise its lines would be counted again.
    TearDown();
    clearTrace();
    launchLevel(c.level);
    // No tap is scripted, so half a second past the expected time exactly one line may have
    // appeared.
    runFor(c.at + 0.5);
    const auto said = dialogLines();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_DOUBLE_EQ(said[0]["t"].get<double>(), c.at);
    EXPECT_EQ(speaker(said[0]["text"]), c.speaker);
  }
}

// These three levels say their first line at 6, so tapping starts at 7. With ten lines, the nine
// taps up to 15 show the rest, the tenth at 16 closes the box and the race starts at about 18,
// inside the 20 s run.
TEST_F(StoryScenesTest, LevelSeventeenHasTenLinesAndLevelsNineAndThirteenSix) {
  for (auto [level, count] : {std::pair{17, 10}, std::pair{9, 6}, std::pair{13, 6}}) {
    SCOPED_TRACE(level);
    TearDown();
    clearTrace();
    launchLevel(level);
    tapEverySecond(7, count);
    runFor(7 + count + 3);
    EXPECT_EQ(dialogLines().size(), static_cast<size_t>(count));
    const double lastTap = 7 + count - 1;
    EXPECT_DOUBLE_EQ(activeAt("dialogBox", false), lastTap);
    EXPECT_NEAR(activeAt("raceStart", true), lastTap + 2, kFrame);
    EXPECT_FALSE(first("text", "text", "3").is_null());
  }
}

TEST_F(StoryScenesTest, ALevelWithoutAStoryIgnoresSetGameCounter) {
  launchLevel(7);
  runFor(0.5);
  // Only trace lines added after this point are examined, so whatever the level start logged does
  // not disturb the check.
  const size_t before = trace().size();
  script("at 0.6 call GamePlayManager.setGameCounter\nat 0.7 call GamePlayManager.setGameCounter\n");
  runFor(1.0);
  EXPECT_TRUE(dialogLines().empty());
  for (size_t i = before; i < trace().size(); ++i) {
    EXPECT_NE(trace()[i]["kind"], "log") << trace()[i].dump();
    EXPECT_NE(trace()[i]["object"], "dialogBox") << trace()[i].dump();
  }
}

// The first line comes at 0, four taps bring the other four lines and the fifth ends the story,
// with the race started before 8 s. One more step must add a single log line and no dialogue.
TEST_F(StoryScenesTest, TapsAfterTheStoryOnlyLog) {
  launchLevel(2);
  tapEverySecond(1, 5);
  runFor(8);
  ASSERT_EQ(dialogLines().size(), 5u);
  ASSERT_GT(activeAt("raceStart", true), 0);
  script("at 8.5 call GamePlayManager.setGameCounter\n");
  // Counted after the script is queued but before it runs, so the difference is what the late call
  // logs.
  const size_t before = lines("log").size();
  runFor(1);
  const auto logs = lines("log");
  ASSERT_EQ(logs.size(), before + 1);
  EXPECT_NE(logs.back()["text"].get<std::string>().find("no step 8"), std::string::npos);
  EXPECT_EQ(dialogLines().size(), 5u);
}

}  // namespace tc::test

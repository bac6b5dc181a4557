// The level time limit: limits per level, the shown text, and the failure at one second left.
#include "game/world/Timer.h"

#include <gtest/gtest.h>

#include <string>

#include "game/play/GamePlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameFixture.h"

namespace tc::test {

namespace {

TEST(TimerLimit, DependsOnTheLevel) {
  const std::pair<int, float> cases[] = {{1, 90},   {2, 90},   {3, 90},   {4, 120},  {5, 120},  {6, 150},
                                         {7, 150},  {8, 180},  {9, 180},  {10, 210}, {11, 210}, {12, 240},
                                         {13, 240}, {14, 240}, {15, 240}, {16, 270}, {17, 270}, {18, 300},
                                         {19, 300}, {20, 360}, {0, 300},  {21, 300}, {25, 300}, {-3, 300}};
  for (auto [level, limit] : cases) EXPECT_EQ(Timer::limitFor(level), limit) << "level " << level;
}

TEST(TimerFormat, MinutesAndRoundedTwoDigitSeconds) {
  struct Case {
    float minutes, seconds;
    const char* text;
  } cases[] = {{1, 29.98f, "1:30"}, {1, 59, "1:59"},   {0, 1.0f, "0:01"}, {0, 0.49f, "0:00"},
               {0, 0.5f, "0:01"},   {4, 7.5f, "4:08"}, {6, 0, "6:00"},    {10, 9.4f, "10:09"}};
  std::string out;
  for (auto& c : cases) {
    Timer::format(c.minutes, c.seconds, out);
    EXPECT_EQ(out, c.text) << c.minutes << " " << c.seconds;
  }
}

class TimerTest : public GameFixture {
 protected:
  Timer& timer() {
    auto* t = engine().findObjectOfType<Timer>();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  std::string shown() { return timer().text->text; }
};

TEST_F(TimerTest, RaceLimitStandsInFullUntilGoThenReadsOneThirty) {
  launchLevel(2);
  frame();
  // Level 2 opens with its story: the hand-over activates the race start.
  GameObject* race = nullptr;
  engine().activeScene()->forEach([&](GameObject& o) {
    if (!race && o.name() == "raceStart" && o.parent() && o.parent()->name() == "level2") race = &o;
  });
  ASSERT_NE(race, nullptr);
  race->setActive(true);
  frame();
  EXPECT_EQ(shown(), "1:30");
  EXPECT_FLOAT_EQ(timer().timeLeft, 90.0f);
  runFor(5.0);  // the countdown: the limit stands
  EXPECT_FLOAT_EQ(timer().timeLeft, 90.0f);
  runFor(0.2);  // "GO!!!" came at 5.1 s
  EXPECT_EQ(shown(), "1:30");
  EXPECT_LT(timer().timeLeft, 90.0f);
  EXPECT_GT(timer().timeLeft, 89.85f);
}

TEST_F(TimerTest, RidesCountFromTheLevelStart) {
  launchLevel(20);
  frame();
  // Six minutes, less the first frame (counted twice: at the start and in the frame's step);
  // the seconds field is capped at 59.
  EXPECT_NEAR(timer().timeLeft, 360.0f - 2.0f / 60.0f, 1e-3f);
  EXPECT_EQ(shown(), "5:59");
  runFor(1.0);
  EXPECT_EQ(shown(), "5:59");
  runFor(0.6);
  EXPECT_EQ(shown(), "5:58");
}

TEST_F(TimerTest, NearlySixtySecondsNeverReadSixty) {
  launchLevel(8);
  frame();
  timer().startTimer(119.7f + static_cast<float>(Time::deltaTime()));
  EXPECT_EQ(shown(), "1:59");
  EXPECT_FLOAT_EQ(timer().seconds, 59.0f);
}

TEST_F(TimerTest, FailsTheLevelAtOneSecondLeftShowingZeroOne) {
  launchLevel(8);
  frame();
  timer().startTimer(1.5f);
  auto* gpm = engine().findObjectOfType<GamePlayManager>();
  std::string atFailure;
  for (int i = 0; i < 120 && !gpm->adCheck; ++i) {
    frame();
    if (gpm->adCheck) atFailure = shown();
  }
  ASSERT_TRUE(gpm->adCheck);
  EXPECT_TRUE(object("levelFailPanel")->activeSelf());
  EXPECT_EQ(atFailure, "0:01");
  EXPECT_LE(timer().timeLeft, 1.0f);
  EXPECT_GT(timer().timeLeft, 1.0f - 0.02f);
  // The clock stands still: the display and the time left stay, GameOver acts once.
  const float left = timer().timeLeft;
  runFor(1.0);
  EXPECT_EQ(timer().timeLeft, left);
  EXPECT_EQ(shown(), "0:01");
  EXPECT_EQ(lines("log", "text", "Game Over True").size(), 1u);
}

TEST_F(TimerTest, StopsOnceTheTimeRunsOut) {
  launchLevel(8);
  frame();
  timer().startTimer(-0.5f);
  EXPECT_TRUE(timer().stop);
  EXPECT_EQ(shown(), "0:00");
  EXPECT_EQ(timer().minutes, 0.0f);
}

}  // namespace
}  // namespace tc::test

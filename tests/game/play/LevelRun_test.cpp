// The gameplay manager as the world's components reach it (LevelRun), in the real "GamePlay"
// scene: the endings, the fail reason, the display and the live place.
#include "game/world/LevelRun.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/play/PlayFixture.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

namespace {

// Calls go through run(), the manager seen as a plain LevelRun, while the checks read the scene's
// own objects, so these tests cover what a world component gets through that interface.
class LevelRunTest : public PlayFixture {
 protected:
  LevelRun& run() { return gpm(); }
  Text& failReason() { return *object("failReasonText")->getComponent<Text>(); }
  Text& livePlace() { return *gpm().Dialog; }
};

// No frame runs between the calls and the checks: the panel has to be up when complete() returns,
// and the later fail() may neither swap it nor leave time stopped.
TEST_F(LevelRunTest, TheFirstEndingStandsWhicheverComesSecond) {
  start(7);
  run().complete();
  run().fail("Time up");
  EXPECT_TRUE(shown("levelCompletePanel"));
  EXPECT_FALSE(shown("levelFailPanel"));
  EXPECT_NE(Time::timeScale(), 0.0);
}

TEST_F(LevelRunTest, AFailureShowsItsReasonOrTheRunsOwn) {
  struct Case {
    const char* reason;
    const char* shown;
  };
  // An empty reason is replaced by "Crashed". Each case loads the level again, because once a run
  // has ended no other ending takes effect.
  for (const Case& c : {Case{"Time up", "Time up"}, Case{"", "Crashed"}}) {
    SCOPED_TRACE(c.reason);
    start(7);
    run().fail(c.reason);
    EXPECT_TRUE(shown("levelFailPanel"));
    EXPECT_EQ(failReason().text, c.shown);
    run().fail("Another");
    EXPECT_EQ(failReason().text, c.shown) << "a second failure changes nothing";
    run().complete();
    EXPECT_FALSE(shown("levelCompletePanel"));
  }
}

TEST_F(LevelRunTest, TheDisplayAndTheCameraAreTheScenes) {
  start(7);
  run().setHudShown(false);
  EXPECT_FALSE(object("mainCanvas")->activeSelf());
  run().setHudShown(true);
  EXPECT_TRUE(object("mainCanvas")->activeSelf());
  EXPECT_EQ(run().mainCamera(), object("mainCam"));
  EXPECT_EQ(run().playerBike(), gpm().player.get());
  EXPECT_EQ(run().countdownText(), object("countDownTxt")->getComponent<Text>());
}

TEST_F(LevelRunTest, TheLivePlaceShowsPlacesOneToEightAndHidesOnNone) {
  start(7);
  run().setLivePlace(3);
  EXPECT_EQ(livePlace().text, "3RD");
  // These lie outside 1 to 8, with 0 and 9 just past the ends. They are ignored, so the text set
  // for 3 stays.
  for (int outside : {0, 9, -1}) {
    run().setLivePlace(outside);
    EXPECT_EQ(livePlace().text, "3RD") << outside << " leaves the display";
  }
  EXPECT_TRUE(livePlace().gameObject().activeSelf());
  // No value differs from a value out of range: it switches the text's object off instead of
  // leaving it alone.
  run().setLivePlace(std::nullopt);
  EXPECT_FALSE(livePlace().gameObject().activeSelf());
}

}  // namespace
}  // namespace tc::test

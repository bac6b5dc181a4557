/*
 * Checks the level list from its stored keys to the start of a ride: labels and best times, locks,
 * the delayed move into GamePlay and the ways to other scenes. Most tests store keys through
 * start(), run one frame so the screen reflects them, then press a control and read the trace.
 * Delays are measured from the banner request that a press on an open level makes. Mode, bike and
 * level live in static values outside the scene, so tests set them between start() and the first
 * frame, or before start() for the trial mode.
 */
#include "FrontendFixture.h"
#include "game/play/TimeTrial.h"
#include "game/state/GameConstants.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class LevelSelectionTest : public FrontendFixture {
 protected:
  // shown() is false for an absent object too, so a level without a lock object also counts as
  // open.
  std::vector<int> openLevels() {
    std::vector<int> out;
    for (int n = 1; n <= 20; ++n)
      if (!shown("lock" + std::to_string(n))) out.push_back(n);
    return out;
  }
  static std::vector<int> upTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
  }
};

TEST_F(LevelSelectionTest, EachLevelShowsItsNameKindAndTheModesBestTime) {
  const auto text = [this](const std::string& name) { return object(name)->getComponent<Text>()->text; };
  struct Case {
    bool trial;
    const char* title;
    const char* level1;  ///< a race with a best of each kind stored
    const char* level6;  ///< a ride with none
  };
  // 68260 ms is 68.26 s, shown as 1:08.26; 6543 hundredths is 65.43 s, shown as 1:05.43. Reading
  // either with the other's unit would give a different text.
  for (Case c : {Case{false, "Select Level", "RACE  BEST 1:08.26", "RIDE"},
                 Case{true, "Time Trial: Select Level", "RACE  TT 1:05.43", "RIDE"}}) {
    SCOPED_TRACE(c.title);
    TimeTrial::enabled = c.trial;
    // The campaign's best is in milliseconds, the trial's in hundredths, per bike.
    start("LevelSelection",
          {{"unlockedLevels", 20}, {"bestTime1", 68260}, {"ttBest_1_2", 6543}, {"ttBest_1_3", 100}});
    // Makes ttBest_1_2 the key that counts. The 100 stored for bike 3 is a far better time and
    // would show up if the bike were ignored.
    GameConstants::activeCharacter = 2;  // the bike chosen before the level
    frame();
    EXPECT_EQ(text("title"), c.title);
    EXPECT_EQ(text("level1Label"), "1");
    EXPECT_EQ(text("level1Name"), "City Hall Loop");
    EXPECT_EQ(text("level1Info"), c.level1);
    EXPECT_EQ(text("level6Name"), "Midnight Errand");
    EXPECT_EQ(text("level6Info"), c.level6);
    // The flag is static and outlives the scene, so it is reset before another test can inherit
    // it.
    TimeTrial::enabled = false;
    TearDown();
  }
}

TEST_F(LevelSelectionTest, LocksFollowTheStoredCount) {
  struct Case {
    int stored;  ///< -1: no key
    int open;
  };
  // A missing key opens level 1 just as a stored 1 does, and 21, past the last level, still gives
  // the twenty there are.
  for (Case c : {Case{-1, 1}, Case{1, 1}, Case{5, 5}, Case{20, 20}, Case{21, 20}}) {
    SCOPED_TRACE(c.stored);
    if (c.stored < 0)
      start("LevelSelection");
    else
      start("LevelSelection", {{"unlockedLevels", c.stored}});
    frame();
    EXPECT_EQ(openLevels(), upTo(c.open));
    EXPECT_FALSE(shown("selectionBtn"));
    TearDown();
  }
}

TEST_F(LevelSelectionTest, ALockedChoiceOnlyOpensTheLockedPanel) {
  start("LevelSelection", {{"unlockedLevels", 5}});
  GameConstants::activeLevel = 2;
  frame();
  // Switched on by hand because it starts hidden; otherwise the later check that the locked choice
  // hides it would prove nothing.
  object("selectionBtn")->setActive(true);
  clearTrace();
  actNow("press level6");
  // Longer than the four seconds an open choice needs, so a move wrongly scheduled by the locked
  // one would be in the trace.
  runFor(5.0);
  EXPECT_TRUE(shown("lockedPanel"));
  EXPECT_FALSE(shown("selectionBtn"));
  EXPECT_EQ(GameConstants::activeLevel, 2);
  EXPECT_TRUE(lines("scene").empty());
  EXPECT_TRUE(lines("ad").empty());
  EXPECT_FALSE(shown("loading"));
  actNow("press lockedClose");
  EXPECT_FALSE(shown("lockedPanel"));
}

TEST_F(LevelSelectionTest, AnOpenChoiceStartsGamePlayFourSecondsLater) {
  start("LevelSelection", {{"unlockedLevels", 5}});
  frame();
  clearTrace();
  actNow("press level5");
  EXPECT_EQ(GameConstants::activeLevel, 5) << "set at the press";
  double press = timeOf("ad", "op", "showMREC");
  // timeOf() gives -1 when no line matches, which would spoil each difference below.
  ASSERT_GE(press, 0);
  EXPECT_EQ(lines("sound", "object", "btnSound").size(), 2u) << "select and then the move each click";
  EXPECT_TRUE(shown("loading"));
  runFor(4.5);
  EXPECT_NEAR(timeOf("ad", "op", "showPlayButtonInterstitial") - press, 1.5, kFrame);
  auto gameplay = sceneLine("GamePlay");
  ASSERT_FALSE(gameplay.is_null());
  EXPECT_NEAR(gameplay["t"].get<double>() - press, 4.0, kFrame);
  EXPECT_EQ(gameplay["activeLevel"], 5);
  auto hide = lines("ad", "op", "hideMREC");
  // More hide requests may follow from the new scene; only the first has to fall in the frame that
  // brings GamePlay.
  ASSERT_GE(hide.size(), 1u);
  EXPECT_EQ(hide[0]["frame"], gameplay["frame"]);
}

TEST_F(LevelSelectionTest, StartSetsNormalSpeed) {
  start("LevelSelection");
  // Set before the first frame, so it is the scene's own start that has to restore the speed.
  Time::setTimeScale(0);
  frame();
  EXPECT_EQ(Time::timeScale(), 1.0);
}

TEST_F(LevelSelectionTest, LoadScreenLoadsGamePlayAsynchronouslyWithTheActiveLevel) {
  start("LevelSelection");
  GameConstants::activeLevel = 3;
  frame();
  clearTrace();
  actNow("call LevelSelection.LoadScreen");
  EXPECT_TRUE(shown("loading"));
  EXPECT_EQ(activeScene(), "LevelSelection") << "the load is not at once";
  // Waits at most ten frames, so a load that never finishes fails at the assertion below instead
  // of hanging.
  for (int i = 0; i < 10 && activeScene() != "GamePlay"; ++i) frame();
  auto gameplay = sceneLine("GamePlay");
  ASSERT_FALSE(gameplay.is_null());
  EXPECT_EQ(gameplay["activeLevel"], 3);
  EXPECT_TRUE(lines("ad").empty());
}

TEST_F(LevelSelectionTest, WaysOutAndTheQuitEvent) {
  struct Case {
    const char* button;
    const char* scene;
    bool loadingScreen;
  };
  for (Case c :
       {Case{"menuButton", "MainMenu", false}, Case{"riderButton", "CharacterSelection", true},
        Case{"vehicleButton", "VehicleSelection", true}, Case{"modeButton", "ModeSelection", false}}) {
    SCOPED_TRACE(c.button);
    start("LevelSelection");
    frame();
    clearTrace();
    actNow(std::string("press ") + c.button);
    EXPECT_EQ(activeScene(), c.scene);
    EXPECT_EQ(lines("sound", "object", "btnSound").size(), 1u);
    // Looked up in the trace, because the next scene is already active and shown() would search
    // there.
    EXPECT_EQ(!lines("active", "object", "loading").empty(), c.loadingScreen);
    TearDown();
  }
  start("LevelSelection");
  frame();
  actNow("quit");
  // Once from this scene's quit handler, once from the ad facade's quit hook.
  EXPECT_EQ(designEvents("GameExitted:LevelSelection:1"), 2u);
  EXPECT_TRUE(lines("analytics", "id", "screenName:LevelSelection").empty());
}

}  // namespace tc::test

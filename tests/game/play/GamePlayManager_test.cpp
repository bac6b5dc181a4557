// The gameplay manager in the real "GamePlay" scene: verdicts, progress, panels, ads and
// analytics at their moments, pause, and the ways out of a level run.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/play/PlayFixture.h"
#include "game/state/GameConstants.h"
#include "game/world/DoneSceneFadeInOut.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

namespace {

using Lines = std::vector<std::string>;

/// `want` appears in `have` in this order, other lines in between allowed.
::testing::AssertionResult inOrder(const Lines& have, const Lines& want) {
  // A single cursor into `want` moves on when the current line equals want[i]. With have {a, x,
  // b}, want {a, b} takes i to 2 and succeeds, while want {b, a} stops at i = 1 and reports 'a'.
  // One line of `have` satisfies at most one entry, so a line wanted twice must occur twice; an
  // empty `want` succeeds.
  size_t i = 0;
  for (const auto& h : have)
    if (i < want.size() && h == want[i]) ++i;
  if (i == want.size()) return ::testing::AssertionSuccess();
  std::string all;
  for (const auto& h : have) all += "\n  " + h;
  // i is below want.size() here, so want[i] is the first entry that was not found after its
  // predecessors.
  return ::testing::AssertionFailure() << "missing '" << want[i] << "' (in order) in:" << all;
}

// Counts whole-line matches, for checks where inOrder is too weak because it would accept a
// repeated line.
size_t count(const Lines& have, const std::string& line) {
  return static_cast<size_t>(std::count(have.begin(), have.end(), line));
}

class GamePlayManagerTest : public PlayFixture {};

TEST_F(GamePlayManagerTest, TheLastLevelOffersNoSkipAndAPaidSkipGoesNowhere) {
  start(20);
  // The call is scheduled for 1.0 s and the run goes on to 1.2 s, which leaves 0.2 s for the panel
  // to come up.
  act(1.0, "call GamePlayManager.GameOver");
  runFor(1.2);
  ASSERT_TRUE(shown("levelFailPanel"));
  EXPECT_FALSE(shown("skipButton")) << "a skip past the last level";
  EXPECT_TRUE(shown("retryButton"));
  actNow("call GamePlayManager.testReward");
  // Longer than the 3 s a delayed level change takes, so a skip that did go on would show in the
  // level and the store by now.
  runFor(3.5);
  EXPECT_EQ(GameConstants::activeLevel, 20);
  EXPECT_NE(stored("unlockedLevels"), 21);
}

TEST_F(GamePlayManagerTest, CompletingLevelFourStoresProgressShowsPanelsAndReportsIt) {
  start(4);
  act(1.0, "call GamePlayManager.LevelComplete");
  runFor(1.2);
  EXPECT_TRUE(shown("levelCompletePanel"));
  EXPECT_TRUE(shown("unlockPanel"));
  EXPECT_FALSE(shown("rateUsPanel"));  // first completion of the process
  EXPECT_EQ(GameConstants::activeLevel, 5);
  EXPECT_TRUE(GameConstants::isLevelComplete);
  EXPECT_EQ(Time::timeScale(), 1.0);
  // The bike is stored and flushed before the level unlock is, and adverts and analytics follow.
  // The reports name level 4, the one just finished, although activeLevel has already moved to 5.
  EXPECT_TRUE(inOrder(digest({"store", "store_flush", "log", "ad", "analytics"}),
                      {"store car1=1", "store_flush", "log temp: 5", "store unlockedLevels=5", "store_flush",
                       "log Level Complete", "ad showSuccessInterstitial", "ad showMREC",
                       "progression complete 4", "design LevelComplete:levelNumber:4"}));
  EXPECT_EQ(stored("car1"), 1);
  EXPECT_EQ(stored("unlockedLevels"), 5);

  // The first verdict wins: a later failure does nothing.
  clearTrace();
  actNow("call GamePlayManager.GameOver");
  EXPECT_FALSE(shown("levelFailPanel"));
  EXPECT_TRUE(lines("timescale").empty());
  EXPECT_FALSE(logged("Game Over True"));

  // Next level: loading panel now, level 5 three seconds later.
  clearTrace();
  // Taken before the press. The press itself uses up a frame, which the tolerance of two frames
  // below absorbs.
  const double pressed = now();
  actNow("call GamePlayManager.gotoLevelSelection");
  EXPECT_TRUE(shown("loadingPanel"));
  runFor(3.2);
  auto scene = first("scene", "name", "GamePlay");
  ASSERT_FALSE(scene.is_null());
  // The scene record carries the level active at the change; digest() prints it as the number
  // after the scene's name.
  EXPECT_EQ(scene["activeLevel"], 5);
  EXPECT_NEAR(scene["t"].get<double>() - pressed, 3.0, 2 * kFrame);
  EXPECT_TRUE(inOrder(digest({"ad", "scene"}), {"ad showMREC", "scene GamePlay 5", "ad hideMREC"}));
}

TEST_F(GamePlayManagerTest, EveryWayOutOfTheFailurePanelTakesItsMediumRectangleDown) {
  // The failure panel puts up a medium rectangle; whichever control leaves it, the next scene
  // goes on without it (the last rectangle operation is a hide).
  for (const char* way : {"toVehicleSelection", "toMainMenuWithAd", "gotoLevelSelection", "restartGame"}) {
    SCOPED_TRACE(way);
    start(6);
    act(1.0, "call GamePlayManager.GameOver");
    runFor(1.2);
    ASSERT_TRUE(shown("levelFailPanel"));
    // Drops the showMREC of the failure panel itself, so the operations searched below belong to
    // the way out.
    clearTrace();
    actNow(std::string("call GamePlayManager.") + way);
    // Covers the ways out that wait 3 s before the scene changes as well as those that leave at
    // once.
    runFor(3.5);
    const Lines seen = digest({"ad", "scene"});
    auto scene = std::find_if(seen.rbegin(), seen.rend(),
                              [](const std::string& l) { return l.rfind("scene", 0) == 0; });
    ASSERT_NE(scene, seen.rend()) << "no scene change";
    // Searching from the back gives the last rectangle operation. A loading panel may show the
    // rectangle again on the way, as gotoLevelSelection does, so finding some hide in the trace
    // would not be enough.
    auto mrec = std::find_if(seen.rbegin(), seen.rend(),
                             [](const std::string& l) { return l.find("MREC") != std::string::npos; });
    ASSERT_NE(mrec, seen.rend());
    EXPECT_EQ(*mrec, "ad hideMREC") << "still up in " << *scene;
  }
}

TEST_F(GamePlayManagerTest, RatePanelComesWithEverySecondCompletionOfAProcess) {
  start(7);
  std::vector<bool> offered;
  // The count behind the offer lives in GameConstants, outside the scene, so it carries over each
  // restart: completions 1 and 3 go without the panel, 2 and 4 bring it.
  for (int run = 0; run < 4; ++run) {
    clearTrace();
    actNow("call GamePlayManager.LevelComplete");
    // activeAt() reads the trace and is negative when the panel was not switched on. The trace is
    // cleared in each round so that an earlier offer is not found again.
    offered.push_back(activeAt("rateUsPanel", true) >= 0);
    actNow("call GamePlayManager.restartGame");
    runFor(0.1);
  }
  EXPECT_EQ(offered, (std::vector<bool>{false, true, false, true}));
}

TEST_F(GamePlayManagerTest, RatePanelNeverComesOnceRated) {
  start(7, {{"rateUs", 1}});
  // With the count at 1 the next completion would be the one that offers the panel. The stored
  // rateUs key holds it back, yet the count still returns to 0.
  GameConstants::rateUsCount = 1;
  actNow("call GamePlayManager.LevelComplete");
  EXPECT_LT(activeAt("rateUsPanel", true), 0);
  EXPECT_EQ(GameConstants::rateUsCount, 0);
}

TEST_F(GamePlayManagerTest, RateUsOpensTheStorePageAndRemembersIt) {
  start(7);
  // Makes the next completion the second one, so a single call is enough to bring the panel up.
  GameConstants::rateUsCount = 1;
  actNow("call GamePlayManager.LevelComplete");
  ASSERT_TRUE(shown("rateUsPanel"));
  clearTrace();
  actNow("press rateButton");
  EXPECT_FALSE(shown("rateUsPanel"));
  auto url = first("url", "url", GameConstants::rateUsLink);
  EXPECT_FALSE(url.is_null());
  EXPECT_TRUE(inOrder(digest({"store", "store_flush"}), {"store rateUs=1", "store_flush"}));
  EXPECT_FALSE(lines("sound", "object", "BtnSound").empty());
}

TEST_F(GamePlayManagerTest, GameOverFreezesTheClockShowsTheFailPanelAndReportsIt) {
  start(7);
  act(1.0, "call GamePlayManager.GameOver");
  runFor(1.2);
  EXPECT_TRUE(shown("levelFailPanel"));
  EXPECT_EQ(Time::timeScale(), 0.0);
  // The clock stops before the adverts and reports go out. The panel must still come up with the
  // time scale at 0, so it cannot depend on game time passing.
  EXPECT_TRUE(inOrder(digest({"timescale", "log", "ad", "analytics"}),
                      {"timescale 0.0", "log Game Over True", "ad showFailureInterstitial", "ad showMREC",
                       "progression fail 7", "design LevelFail:levelNumber:7"}));
  // A later completion does nothing.
  clearTrace();
  actNow("call GamePlayManager.LevelComplete");
  EXPECT_FALSE(shown("levelCompletePanel"));
  EXPECT_TRUE(lines("store").empty());
}

TEST_F(GamePlayManagerTest, PauseHoldsThePendingVerdictUntilResumed) {
  start(7);
  act(1.0, "call GamePlayManager.testing");
  runFor(1.5);
  actNow("call GamePlayManager.pauseGame");
  EXPECT_TRUE(shown("pausePanel"));
  EXPECT_EQ(Time::timeScale(), 0.0);
  // The verdict came at 1.0 s and the pause at about 1.5 s, so some 2.5 s of the 3 s wait are
  // left. Four seconds of pause would outlast that if the wait ran on real time.
  runFor(4.0);
  EXPECT_FALSE(shown("levelCompletePanel"));
  actNow("call GamePlayManager.resumeGame");
  EXPECT_FALSE(shown("pausePanel"));
  runFor(3.0);
  EXPECT_TRUE(shown("levelCompletePanel"));
  // Due 3 s of game time after the verdict frame at 1.0 s, held for the length of the pause.
  const double held = timeOf("timescale", "value", 1.0) - timeOf("timescale", "value", 0.0);
  EXPECT_NEAR(activeAt("levelCompletePanel", true), 4.0 + held, 2 * kFrame);
  // The pause puts the rectangle up, and it is down again before the success advert shows.
  EXPECT_TRUE(inOrder(digest({"ad"}), {"ad showPauseInterstitial", "ad showMREC", "ad hideBanner",
                                       "ad hideMREC", "ad showSuccessInterstitial"}));
}

TEST_F(GamePlayManagerTest, PauseHoldsTheCountdown) {
  start(7);
  act(1.0, "call GamePlayManager.pauseGame");
  runFor(3.0);
  actNow("call GamePlayManager.resumeGame");
  runFor(1.5);
  const double held = timeOf("timescale", "value", 1.0) - timeOf("timescale", "value", 0.0);
  // Without a pause the "2" comes at 1.7 s. Stopped at 1.0 s for about 3 s, it is expected near
  // 4.7 s, and the 1.5 s run after resuming covers the 0.7 s that were left.
  EXPECT_NEAR(timeOf("text", "text", "2"), 1.7 + held, 2 * kFrame);
}

TEST_F(GamePlayManagerTest, PauseHoldsADelayedSceneChange) {
  start(7);
  runFor(0.5);
  clearTrace();
  actNow("call GamePlayManager.gotoLevelSelection");
  // actNow has already run the frame of the press, so one frame is taken off to get back to its
  // start.
  const double pressed = now() - kFrame;
  actNow("call GamePlayManager.pauseGame");
  // Five seconds is more than the 3 s delay, so an unheld scene change would have happened. With
  // the pause added it is expected about 8 s after the press.
  runFor(5.0);
  EXPECT_TRUE(lines("scene").empty());
  actNow("call GamePlayManager.resumeGame");
  runFor(3.5);
  const double held = timeOf("timescale", "value", 1.0) - timeOf("timescale", "value", 0.0);
  EXPECT_NEAR(timeOf("scene", "name", "GamePlay") - pressed, 3.0 + held, 2 * kFrame);
}

TEST_F(GamePlayManagerTest, RestartReplaysTheCompletedLevel) {
  start(7);
  actNow("call GamePlayManager.LevelComplete");
  // Completion has already moved activeLevel to 8, so the restart has to go back one to replay 7.
  ASSERT_EQ(GameConstants::activeLevel, 8);
  clearTrace();
  actNow("call GamePlayManager.restartGame");
  frame();
  EXPECT_TRUE(inOrder(digest({"timescale", "scene"}), {"scene GamePlay 7"}));
}

TEST_F(GamePlayManagerTest, RestartAfterALostRaceReplaysTheSameLevel) {
  start(7);
  runFor(kGo + 0.2);
  ride(rival(1));
  // The order of the two rides decides the result: the rival crosses first, which leaves playerPos
  // at 2.
  ride(player());  // second over the line: finished, but not first
  ASSERT_TRUE(GameConstants::isLevelComplete);
  EXPECT_EQ(gpm().playerPos, 2);
  runFor(3.2);
  ASSERT_TRUE(shown("levelFailPanel"));
  clearTrace();
  actNow("press retryButton");
  frame();
  // isLevelComplete is set here, but the lost race did not advance activeLevel. A restart that
  // stepped back on the flag alone would load level 6. The clock, stopped by the failure, has to
  // run again before the scene loads.
  EXPECT_TRUE(inOrder(digest({"timescale", "scene"}), {"timescale 1.0", "scene GamePlay 7"}));
}

TEST_F(GamePlayManagerTest, RestartAfterATimeOutOrCrashReplaysTheSameLevel) {
  start(9);
  actNow("call GamePlayManager.GameOver");
  clearTrace();
  actNow("call GamePlayManager.restartGame");
  frame();
  // No completion took place, so the level stays 9 and only the clock needs putting back.
  EXPECT_TRUE(inOrder(digest({"timescale", "scene"}), {"timescale 1.0", "scene GamePlay 9"}));
}

TEST_F(GamePlayManagerTest, CompletingTheLastLevelUnlocksTheLastBikeAndLevelTwentyOne) {
  start(20, {{"unlockedLevels", 20}});
  EXPECT_FALSE(shown("nextBtn"));
  actNow("call GamePlayManager.LevelComplete");
  // Finishing level 20 does move on to 21 and store it, unlike a paid skip on that level. The
  // number marks the game as finished; the restart below still loads 20.
  EXPECT_EQ(GameConstants::activeLevel, 21);
  // Bikes come with every fourth level in these tests: 4 gives car1, 8 gives car2 and 20 gives
  // car5.
  EXPECT_EQ(stored("car5"), 1);
  EXPECT_EQ(stored("unlockedLevels"), 21);
  EXPECT_TRUE(inOrder(digest({"analytics"}), {"progression complete 20"}));
  clearTrace();
  actNow("call GamePlayManager.restartGame");
  frame();
  EXPECT_TRUE(inOrder(digest({"scene"}), {"scene GamePlay 20"}));
}

TEST_F(GamePlayManagerTest, ReplayingALowerLevelKeepsTheUnlockedLevelButStillGivesItsBike) {
  start(8, {{"unlockedLevels", 12}});
  actNow("call GamePlayManager.LevelComplete");
  EXPECT_EQ(GameConstants::activeLevel, 9);
  const auto d = digest({"store", "log"});
  // The bike depends on the level played, not on the progress stored, so level 8 gives car2 even
  // with 12 unlocked, and writes it just once.
  EXPECT_EQ(count(d, "store car2=1"), 1u);
  // rfind with position 0 is a prefix test, so a write of any value counts. Even storing the same
  // 12 again would fail, which the check of the stored value alone could not show.
  EXPECT_EQ(
      std::count_if(d.begin(), d.end(), [](auto& s) { return s.rfind("store unlockedLevels", 0) == 0; }), 0);
  EXPECT_EQ(std::count_if(d.begin(), d.end(), [](auto& s) { return s.rfind("log temp:", 0) == 0; }), 0);
  EXPECT_EQ(stored("unlockedLevels"), 12);
}

TEST_F(GamePlayManagerTest, CompletingTheHighestUnlockedLevelUnlocksTheNext) {
  start(3, {{"unlockedLevels", 3}});
  actNow("call GamePlayManager.LevelComplete");
  // The level played equals the highest one unlocked, 3, so the stored value rises to 4.
  EXPECT_EQ(stored("unlockedLevels"), 4);
  EXPECT_FALSE(shown("unlockPanel"));  // level 3 gives no bike
  EXPECT_TRUE(lines("store", "key", "car1").empty());
}

TEST_F(GamePlayManagerTest, TestingControlLeadsToACompletion) {
  start(11);
  actNow("call GamePlayManager.testing");
  // The flag is set at once, while the panel and the step to level 12 are looked for after the 3 s
  // wait.
  EXPECT_TRUE(GameConstants::isLevelComplete);
  runFor(3.2);
  EXPECT_TRUE(shown("levelCompletePanel"));
  EXPECT_FALSE(shown("levelFailPanel"));
  EXPECT_EQ(GameConstants::activeLevel, 12);
}

TEST_F(GamePlayManagerTest, LeavingForTheBikeSelectionRestartsTheClock) {
  start(7);
  actNow("call GamePlayManager.GameOver");
  ASSERT_EQ(Time::timeScale(), 0.0);
  clearTrace();
  actNow("press vehicleButton");
  // The failure left the scale at 0. It must be 1.0 before the change, or the bike selection would
  // start with its clock stopped.
  EXPECT_TRUE(inOrder(digest({"timescale", "scene"}), {"timescale 1.0", "scene CharacterSelection 7"}));
}

TEST_F(GamePlayManagerTest, MainMenuFollowsTheAdvertTimeline) {
  start(7);
  actNow("call GamePlayManager.GameOver");
  clearTrace();
  const double pressed = now() - kFrame;
  actNow("press failMenuButton");
  EXPECT_TRUE(shown("loadingPanel"));
  runFor(3.2);
  EXPECT_NEAR(timeOf("ad", "op", "showPlayButtonInterstitial") - pressed, 1.5, 2 * kFrame);
  EXPECT_NEAR(timeOf("scene", "name", "MainMenu") - pressed, 3.0, 2 * kFrame);
  // The clock is restarted first because the advert at 1.5 s and the scene at 3.0 s are delayed
  // steps, and a stopped clock holds such delays.
  EXPECT_TRUE(inOrder(digest({"timescale", "ad", "scene"}),
                      {"timescale 1.0", "ad showMREC", "ad showPlayButtonInterstitial", "scene MainMenu 7"}));
}

TEST_F(GamePlayManagerTest, RewardedSkipWithoutAnOfferShowsTheMessage) {
  start(7);
  actNow("call GamePlayManager.GameOver");
  actNow("press skipButton");
  // Without an advert to watch the press only writes a message: the level stays 7 and nothing is
  // stored.
  EXPECT_EQ(object("rewardText")->getComponent<Text>()->text, "No Reward At the Moment or No Internet!");
  EXPECT_EQ(GameConstants::activeLevel, 7);
  EXPECT_TRUE(lines("store").empty());
}

// The loading screen after leaving a result panel is the loading screen alone: the panel the
// player left ("LEVEL FAILED" under a rewarded skip, the complete panel under "NEXT LEVEL") goes.
TEST_F(GamePlayManagerTest, LeavingAResultPanelShowsTheLoadingPanelAlone) {
  // `end` brings up `panel`, and `leave` is the command that must replace it with the loading
  // panel.
  struct Case {
    const char* end;
    const char* leave;
    const char* panel;
  };
  const Case cases[] = {
      {"call GamePlayManager.GameOver", "call GamePlayManager.testReward", "levelFailPanel"},
      {"call GamePlayManager.GameOver", "press failMenuButton", "levelFailPanel"},
      {"call GamePlayManager.LevelComplete", "call GamePlayManager.gotoLevelSelection", "levelCompletePanel"},
      {"call GamePlayManager.pauseGame", "call GamePlayManager.toMainMenu", "pausePanel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leave);
    start(7, {{"unlockedLevels", 7}});
    actNow(c.end);
    runFor(3.5);  // a level complete shows its panel after 3 s
    // The panel has to be up first, or its absence after leaving would prove nothing.
    ASSERT_TRUE(shown(c.panel));
    actNow(c.leave);
    EXPECT_TRUE(shown("loadingPanel"));
    EXPECT_FALSE(shown(c.panel));
  }
}

TEST_F(GamePlayManagerTest, GrantedRewardSkipsTheLevelAsAWinWould) {
  start(8, {{"unlockedLevels", 8}});
  clearTrace();
  actNow("call GamePlayManager.testReward");
  EXPECT_EQ(GameConstants::activeLevel, 9);
  EXPECT_TRUE(shown("loadingPanel"));
  // The skip stores the bike and the unlock as a win on level 8 does, but its report names 9, the
  // level skipped to, where a completion reports the level finished.
  EXPECT_TRUE(inOrder(digest({"store", "analytics"}),
                      {"store car2=1", "store unlockedLevels=9", "design RewardedVideo:SkipLevel:9"}));
  runFor(3.2);
  EXPECT_TRUE(inOrder(digest({"scene"}), {"scene GamePlay 9"}));
}

TEST_F(GamePlayManagerTest, SceneStartResetsTheRunAndHonoursTheTutorialKey) {
  // Set before the scene starts, so the false below can only come from the start resetting it.
  GameConstants::isLevelComplete = true;
  start(7, {{"tutorial", 1}});
  EXPECT_FALSE(GameConstants::isLevelComplete);
  EXPECT_FALSE(shown("tutorialPanel"));
  EXPECT_TRUE(shown("nextBtn"));
  EXPECT_FLOAT_EQ(object("Music")->getComponent<AudioSource>()->volume, 0.3f);
  EXPECT_TRUE(inOrder(digest({"ad", "analytics"}), {"ad hideMREC", "progression start 7"}));
}

TEST_F(GamePlayManagerTest, DismissingTheTutorialIsStored) {
  start(7);
  ASSERT_TRUE(shown("tutorialPanel"));
  actNow("press tutorialOkButton");
  EXPECT_FALSE(shown("tutorialPanel"));
  // The flush has to follow the write, so that the answer is kept from this moment on.
  EXPECT_TRUE(inOrder(digest({"store", "store_flush"}), {"store tutorial=1", "store_flush"}));
}

TEST_F(GamePlayManagerTest, TheHelpShownOnceDoesNotCoverTheNextStartEvenUnanswered) {
  // A race takes it down at "GO!!!", a ride after a few seconds; neither start shows it again.
  for (int level : {7, 6}) {
    SCOPED_TRACE(level);
    // A stored 0 means the help has not been seen. No button is pressed afterwards, so the 1 found
    // below was written when the panel went away by itself.
    start(level, {{"tutorial", 0}});
    ASSERT_TRUE(shown("tutorialPanel"));
    runFor(kGo + 1.0);
    EXPECT_FALSE(shown("tutorialPanel"));
    EXPECT_EQ(stored("tutorial"), 1);
    actNow("call GamePlayManager.restartGame");
    runFor(0.2);
    EXPECT_FALSE(shown("tutorialPanel")) << "the retry shows the help again";
  }
}

TEST_F(GamePlayManagerTest, ThrowIsBlockedUntilReset) {
  start(7);
  Animator* a = gpm().player->getComponent<Animator>();
  ASSERT_NE(a, nullptr);
  actNow("call GamePlayManager.throwGrenade");
  EXPECT_TRUE(a->getBool("isThrow"));
  // Cleared by hand so that the second throw has something to change; left true, the flag would
  // hide whether the throw was blocked.
  a->setBool("isThrow", false);
  actNow("call GamePlayManager.throwGrenade");
  EXPECT_FALSE(a->getBool("isThrow"));  // blocked
  actNow("call GamePlayManager.resetThrow");
  actNow("call GamePlayManager.throwGrenade");
  EXPECT_TRUE(a->getBool("isThrow"));
}

TEST_F(GamePlayManagerTest, FadesDipAndComeBackTwoSecondsLater) {
  start(7);
  auto* black = object("fadeImg")->getComponent<DoneSceneFadeInOut>();
  auto* dip = object("fadingImg")->getComponent<DoneSceneFadeInOut>();
  // The argument becomes the fade speed of fadeImg, while the second call works on fadingImg. Both
  // set toggleFade to false and must set it back without another call.
  actNow("call GamePlayManager.startFadeToBlack 3");
  actNow("call GamePlayManager.startFadingToBlack");
  EXPECT_TRUE(shown("fadeImg"));
  EXPECT_FLOAT_EQ(black->fadeSpeed, 3.0f);
  EXPECT_FALSE(black->toggleFade);
  EXPECT_FALSE(dip->toggleFade);
  // Together with the frames used by the two calls this stays just short of 2 s, and the next 0.2
  // s crosses it. The two checks thus pin the return from both sides.
  runFor(1.9);
  EXPECT_FALSE(black->toggleFade);
  runFor(0.2);
  EXPECT_TRUE(black->toggleFade);
  // The speed of 3 lasts for the dip only; the way back runs at 10 whatever was passed in.
  EXPECT_FLOAT_EQ(black->fadeSpeed, 10.0f);
  EXPECT_TRUE(dip->toggleFade);
}

}  // namespace
}  // namespace tc::test

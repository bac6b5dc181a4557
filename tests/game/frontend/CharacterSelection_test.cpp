/*
 * Drives the bike selection screen through whole-game runs: a test starts the scene, presses
 * controls by name, then checks which objects are active, what the trace recorded and which bike
 * later scenes receive. The helpers boil the screen down to values that compare in one line, such
 * as the bike on display or the slider readings. Each test runs a frame after start() before it
 * reads the screen, and the first one uses that gap to plant a static value. Tests that start more
 * than once call TearDown() in between.
 */
#include "game/frontend/CharacterSelection.h"

#include "FrontendFixture.h"
#include "game/state/GameConstants.h"
#include "platform/ui/Widgets.h"

namespace tc::test {

class CharacterSelectionTest : public FrontendFixture {
 protected:
  // Searched for on each call instead of being kept, so a test that starts the scene again reads
  // the current menu.
  CharacterSelection& menu() {
    auto* c = engine().findObjectOfType<CharacterSelection>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  std::vector<float> bars() {
    std::vector<float> out;
    for (Slider* s : pointers(menu().specificationSliders)) out.push_back(s->value);
    return out;
  }
  /// The only bike shown, 0 when none or several are.
  int bikeOnDisplay() {
    int found = 0;
    // The first visible bike sets the number and a second turns it into -1, which counts as true
    // and so stays -1. With bikes 2 and 5 visible, found goes 0, 2, -1 and the result is 0, which
    // matches no bike.
    for (int n = 1; n <= 9; ++n)
      if (shown("character" + std::to_string(n))) found = found ? -1 : n;
    return found < 0 ? 0 : found;
  }
  // Not the plain opposite of openOnScreen(): a mixed state, such as a lock next to the select
  // button, makes both false and fails either check.
  bool lockedOnScreen() { return shown("lockImg") && shown("unlockBtn") && !shown("selectBtn"); }
  bool openOnScreen() { return !shown("lockImg") && !shown("unlockBtn") && shown("selectBtn"); }
};

TEST_F(CharacterSelectionTest, OpensOnBikeOneWithClickAndScreenEvent) {
  start("CharacterSelection");
  // A choice left from earlier, set before the menu's first frame: the screen must still open on
  // bike 1 and not on 6.
  GameConstants::activeCharacter = 6;
  frame();
  EXPECT_EQ(menu().currentCharacter, 1);
  EXPECT_EQ(bikeOnDisplay(), 1);
  // Nothing has been pressed yet, so this one click comes from opening the screen.
  EXPECT_EQ(lines("sound", "object", "btnSound").size(), 1u);
  EXPECT_EQ(designEvents("screenName:CharacterSelection"), 1u);
  EXPECT_EQ(bars(), (std::vector<float>{25, 30, 20, 20}));
  EXPECT_TRUE(openOnScreen());
}

TEST_F(CharacterSelectionTest, BarsAndLocksOfEveryBikeOnAFreshInstall) {
  struct Row {
    std::vector<float> bars;
    bool open;
  };
  // Row n - 1 belongs to bike n. With no key stored, bikes 2 to 6 are locked while 1, 7, 8 and 9
  // are open.
  const Row table[9] = {{{25, 30, 20, 20}, true},  {{30, 36, 27, 29}, false}, {{36, 36, 35, 37}, false},
                        {{42, 45, 44, 40}, false}, {{42, 55, 40, 45}, false}, {{50, 55, 50, 52}, false},
                        {{60, 62, 58, 61}, true},  {{70, 72, 71, 75}, true},  {{85, 88, 90, 89}, true}};
  start("CharacterSelection");
  frame();
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    // Bike 1 is already on display, so eight presses are enough to reach bike 9.
    if (n > 1) actNow("press nextButton");
    EXPECT_EQ(menu().currentCharacter, n);
    EXPECT_EQ(bikeOnDisplay(), n);
    EXPECT_EQ(bars(), table[n - 1].bars);
    EXPECT_TRUE(table[n - 1].open ? openOnScreen() : lockedOnScreen());
  }
}

TEST_F(CharacterSelectionTest, OnlyAStoredOneUnlocksABike) {
  // The key's number is one below the bike's: car1 belongs to bike 2. The value 2 shows that the
  // lock opens on exactly one, not on anything nonzero.
  for (int value : {1, 2}) {
    SCOPED_TRACE(value);
    start("CharacterSelection", {{"car1", value}});
    frame();
    actNow("press nextButton");
    ASSERT_EQ(menu().currentCharacter, 2);
    EXPECT_TRUE(value == 1 ? openOnScreen() : lockedOnScreen());
    // Ends this round's game before the next start. The framework calls TearDown() once more after
    // the test, so it has to bear being repeated.
    TearDown();
  }
}

TEST_F(CharacterSelectionTest, CarouselWrapsBothWays) {
  start("CharacterSelection");
  frame();
  actNow("press prevButton");
  EXPECT_EQ(menu().currentCharacter, 9);
  EXPECT_EQ(bikeOnDisplay(), 9);
  actNow("press nextButton");
  EXPECT_EQ(menu().currentCharacter, 1);
  EXPECT_EQ(bikeOnDisplay(), 1);
}

TEST_F(CharacterSelectionTest, UnlockControlNamesTheLevelAndClosingBringsTheLockBack) {
  start("CharacterSelection");
  frame();
  actNow("press nextButton");
  actNow("press nextButton");
  ASSERT_EQ(menu().currentCharacter, 3);
  actNow("press unlockBtn");
  // Takes the last text line, because that is what the dialog ends up showing.
  EXPECT_EQ(lines("text", "object", "dialogTxt").back()["text"], "Complete Level 8 To Unlock this Bike!");
  EXPECT_TRUE(shown("confirmationPanel"));
  EXPECT_FALSE(shown("lockImg"));
  actNow("press confirmationClose");
  EXPECT_FALSE(shown("confirmationPanel"));
  EXPECT_TRUE(shown("lockImg"));
}

TEST_F(CharacterSelectionTest, UnlockDoesNothingForBikesWithoutAKey) {
  start("CharacterSelection");
  frame();
  clearTrace();
  // Bike 1 is open and its unlock button hidden, so the method is called directly. The trace was
  // cleared just before, which makes the empty text check cover this call alone.
  actNow("call CharacterSelection.unlockCharacter");
  EXPECT_FALSE(shown("confirmationPanel"));
  EXPECT_TRUE(lines("text").empty());
}

TEST_F(CharacterSelectionTest, InformationPanelsHideTheLockAndClosingShowsTheBikesOwn) {
  start("CharacterSelection");
  frame();
  // Bike 1 is open, bike 2 locked on a fresh install: closing a panel puts back that bike's lock.
  for (bool locked : {false, true}) {
    if (locked) actNow("press nextButton");
    for (const char* panel : {"completionPanel", "completionPanel2"}) {
      SCOPED_TRACE(std::string(panel) + (locked ? " over a locked bike" : " over an open bike"));
      // One side is made a std::string so that the characters are compared; two plain pointers
      // would compare addresses.
      actNow(panel == std::string("completionPanel") ? "press unlockInfoButton" : "press garageInfoButton");
      EXPECT_TRUE(shown(panel));
      EXPECT_FALSE(shown("lockImg"));
      actNow(std::string("press ") + panel + "Close");
      EXPECT_FALSE(shown(panel));
      EXPECT_EQ(shown("lockImg"), locked);
    }
  }
}

TEST_F(CharacterSelectionTest, ChoosingBikeSevenReachesGamePlayWithIt) {
  start("CharacterSelection");
  frame();
  // Going back wraps from 1 to 9, then 8, then 7: three presses instead of six forward. Bike 7 is
  // open without a key, so it can be selected.
  actNow("press prevButton");
  actNow("press prevButton");
  actNow("press prevButton");
  ASSERT_EQ(menu().currentCharacter, 7);
  clearTrace();
  actNow("press selectBtn");
  EXPECT_EQ(GameConstants::activeCharacter, 7);
  // The banner is requested in the frame of the press, so its trace time serves as the zero point
  // for the move that follows.
  double press = timeOf("ad", "op", "showMREC");
  EXPECT_TRUE(shown("loading"));
  runFor(3.5);
  EXPECT_NEAR(sceneTime("LevelSelection") - press, 3.0, kFrame);
  EXPECT_EQ(timeOf("ad", "op", "hideMREC"), sceneTime("LevelSelection"));
  EXPECT_TRUE(lines("ad", "op", "showPlayButtonInterstitial").empty());
  act(0, "press level1");
  // Long enough for the four seconds between a level press and GamePlay.
  runFor(4.5);
  auto gameplay = sceneLine("GamePlay");
  ASSERT_FALSE(gameplay.is_null());
  EXPECT_EQ(gameplay["activeCharacter"], 7);
  EXPECT_EQ(gameplay["activeLevel"], 1);
}

TEST_F(CharacterSelectionTest, MainMenuButtonAndQuitEvent) {
  start("CharacterSelection");
  frame();
  actNow("press menuButton");
  EXPECT_EQ(activeScene(), "MainMenu");
  TearDown();
  start("CharacterSelection");
  frame();
  actNow("quit");
  // Once from this scene's quit handler, once from the ad facade's quit hook.
  EXPECT_EQ(designEvents("GameExitted:CharacterSelection:1"), 2u);
}

TEST_F(CharacterSelectionTest, CrossPromotionShowsOncePerLevelRun) {
  start("CharacterSelection");
  frame();
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(shown("smallLocalAd"));
  actNow("press menuButton");
  actNow("press playButton");
  frame();
  ASSERT_EQ(activeScene(), "CharacterSelection");
  EXPECT_FALSE(shown("bigLocalAd"));
  EXPECT_FALSE(shown("smallLocalAd"));
  GameConstants::LocalAdSS = true;  // what every level start does
  actNow("press menuButton");
  actNow("press playButton");
  frame();
  EXPECT_TRUE(shown("bigLocalAd"));
  EXPECT_TRUE(shown("smallLocalAd"));
}

}  // namespace tc::test

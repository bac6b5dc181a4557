/*
 * Checks how the intro and the mode selection screen lead on to other scenes. The intro has to end
 * by itself or on a tap or back key, and enter the main menu exactly once. Mode selection also has
 * to leave the time trial flag right for the level picked next.
 */
#include "FrontendFixture.h"
#include "game/play/TimeTrial.h"

namespace tc::test {

class IntroAndModesTest : public FrontendFixture {};

TEST_F(IntroAndModesTest, IntroReturnsToTheMainMenuByItself) {
  start("CutScene");
  // Still in the intro after 7 s and gone after 9 s, so the automatic end lies between the two.
  runFor(7.0);
  EXPECT_EQ(activeScene(), "CutScene");
  EXPECT_GE(lines("text", "object", "caption").size(), 2u);
  runFor(2.0);
  EXPECT_EQ(activeScene(), "MainMenu");
  EXPECT_EQ(lines("scene", "name", "MainMenu").size(), 1u);
}

TEST_F(IntroAndModesTest, IntroEndsOnATapOrTheBackKey) {
  for (const char* action : {"press skip", "key back"}) {
    SCOPED_TRACE(action);
    start("CutScene");
    runFor(1.0);
    actNow(action);
    frame();
    EXPECT_EQ(activeScene(), "MainMenu");
    // Runs past the time of the automatic end, where a surviving timer would load the main menu
    // again.
    runFor(9.0);
    EXPECT_EQ(lines("scene", "name", "MainMenu").size(), 1u) << "the timer ends with the intro";
    TearDown();
  }
}

TEST_F(IntroAndModesTest, ModeSelectionLeadsBack) {
  struct Case {
    const char* action;
    const char* scene;
    bool timeTrial;  ///< the level then picked is a time trial
  };
  for (Case c :
       {Case{"press storyButton", "LevelSelection", false}, Case{"press backButton", "LevelSelection", false},
        Case{"key back", "LevelSelection", false}, Case{"press menuButton", "MainMenu", false},
        Case{"press timeTrialButton", "LevelSelection", true}}) {
    SCOPED_TRACE(c.action);
    start("ModeSelection");
    // Only the story case starts with the flag on, so that button has to clear it, while the time
    // trial button has to set it from off.
    TimeTrial::enabled = !c.timeTrial && std::string(c.action) == "press storyButton";
    frame();
    actNow(c.action);
    EXPECT_EQ(activeScene(), c.scene);
    EXPECT_EQ(TimeTrial::enabled, c.timeTrial);
    // The flag is static and would carry over into the next case.
    TimeTrial::enabled = false;
    TearDown();
  }
}

}  // namespace tc::test

// The story scripts on a gameplay scene built in code: the manager, the level loader with one
// cut-scene holder, the dialogue box (a button bound to setGameCounter), the dip overlay and
// the player's bike. Times are loop times of the trace, from the scene's first frame.
#include "game/play/LevelScripts.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/play/GamePlayManager.h"
#include "game/state/GameConstants.h"
#include "game/world/CutScenes.h"
#include "game/world/DialogScript.h"
#include "game/world/DoneSceneFadeInOut.h"
#include "game/world/LevelManager.h"
#include "game/world/SmoothFollowCSharp.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameEngineFixture.h"

namespace tc::test {

namespace {

// Fixed frame step, so a loop time is a count of frames: 6.0 s is 360 steps after the first frame.
constexpr double kDt = 1.0 / 60;

/// Scene objects of each story level's holder, and which of them carries the speaker camera.
struct Layout {
  int count;
  // Index of the scene object that gets the SmoothFollowCSharp, or -1 when the level has none.
  int followCam;
  // Index of the object whose activation marks the hand-over to the race; playThrough stops on it.
  int raceStart;
  std::vector<int> inactive;  ///< off when the scene loads: later shots and the race start
};
// The default serves level 4 and every level from 5 up, including those without a script, so these
// also get a full holder of eight objects.
Layout layoutOf(int level) {
  switch (level) {
    case 1:
      return {6, -1, 5, {1, 2, 3, 5}};
    case 2:
      return {2, -1, 1, {1}};
    case 3:
      return {5, 0, 4, {4}};
    default:
      return {8, 3, 7, {1, 2, 7}};
  }
}

const char* const kPrefixes[] = {
    "Player: ", "Friend: ", "Enemy: ", "Boss 1: ", "Boss 2: ", "Boss 3: ", "Boss 4: ", "Boss 5: "};
// Matches only at the very start of the line. A line that opens with none of the known speakers
// gives an empty string, which the fourth line of level 1 is expected to do.
std::string prefixOf(const std::string& line) {
  for (const char* p : kPrefixes)
    if (line.rfind(p, 0) == 0) return p;
  return "";
}

}  // namespace

// Drives the scripts as the game would, by frames and button presses, and judges them mostly by
// the recorded trace: launch() builds and starts a level, runUntil() and runFor() move the loop
// time, and texts() and activeAt() look up when something happened.
class LevelScriptsTest : public GameEngineFixture {
 protected:
  LevelScriptsTest() : GameEngineFixture({.testScene = false}) {}
  GamePlayManager* gpm = nullptr;
  GameObject* dialogBox = nullptr;
  Text* dialogText = nullptr;
  DoneSceneFadeInOut* dip = nullptr;
  CutScenes* holder = nullptr;
  GameObject* bike = nullptr;

  /// Builds the scene for `level` and runs its first frame (the loader runs step 1 there).
  void launch(int level) {
    // Must match the level being built: followTarget() and playThrough() later read it again to
    // find their indices in the layout.
    GameConstants::activeLevel = level;
    auto scene = std::make_unique<Scene>("GamePlay", 5);
    GameObject& root = scene->createObject("world");
    // The whole tree hangs under one inactive root until every reference below is set; otherwise
    // components could start with the manager, loader and dialogue only half wired.
    root.setActiveSilently(false);
    GameObject& gpmObj = scene->createObject("GamePlayManager", &root);
    gpm = &gpmObj.addComponent<GamePlayManager>();

    GameObject& fading = scene->createObject("fadingImg", &root);
    fading.addComponent<UIImage>().fullScreen = true;
    dip = &fading.addComponent<DoneSceneFadeInOut>();
    dip->image = &fading;
    dip->fadeSpeed2 = 1;
    // In this fixture true means clear and false means a dip is under way, which is how the tests
    // read the flag.
    dip->toggleFade = true;  // clear until a script dips it
    gpm->fadingImg = dip;

    dialogBox = &scene->createObject("dialogBox", &root);
    dialogBox->setActiveSilently(false);
    auto& button = dialogBox->addComponent<Button>();
    // A tap reaches setGameCounter through this binding by name, so press() exercises the same
    // route as a player's touch.
    button.onClick.push_back(Binding{&gpmObj, "GamePlayManager", "setGameCounter", {}});
    dialogText = &scene->createObject("dialogText", dialogBox).addComponent<Text>();
    auto& dialog = scene->createObject("DialogScript", &root).addComponent<DialogScript>();
    dialog.dialogBox = dialogBox;
    dialog.dialogText = dialogText;
    dialog.gpm = gpm;
    gpm->dialogScript = &dialog;

    bike = &scene->createObject("bike1", &root);
    bike->setActiveSilently(false);

    GameObject& cut = scene->createObject("cutScene", &root);
    holder = &cut.addComponent<CutScenes>();
    cut.addComponent<Animator>();
    const Layout lay = layoutOf(level);
    for (int k = 0; k < lay.count; ++k) {
      GameObject& s = scene->createObject("scene" + std::to_string(k), &cut);
      if (k == lay.followCam) s.addComponent<SmoothFollowCSharp>();
      // Switched off before the scene goes live, so that a later activation by the script is a
      // real change that shows in the trace.
      for (int off : lay.inactive)
        if (k == off) s.setActiveSilently(false);
      holder->scenes.push_back(&s);
    }

    auto& lm = scene->createObject("LevelManager", &root).addComponent<LevelManager>();
    lm.gpm = gpm;
    lm.playerBikes = {bike};
    // One slot for each of the 20 levels, level N at index N - 1. Only the launched level's slot
    // is filled.
    lm.CutSceneScripts.assign(20, nullptr);
    lm.CutSceneScripts[static_cast<size_t>(level - 1)] = holder;
    gpm->lm = &lm;

    engine->activateScene(std::move(scene));
    // Comes after activateScene, so the components wake inside the running engine with all their
    // references in place.
    root.setActive(true);
    // Drops what building and waking recorded but keeps the first frame, whose lines count: level
    // 2 shows its first text at time 0.
    traceLines.clear();
    engine->runFrame(kDt);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->runFrame(kDt);
  }
  /// Runs until loop time `t` has been reached (the frame starting at t has run).
  void runUntil(double t) {
    while (Time::loopTime() + 1e-9 < t) engine->runFrame(kDt);
  }
  void runFor(double s) { runUntil(Time::loopTime() + s); }
  bool press() { return dialogBox->getComponent<Button>()->press(); }

  // The dialogue lines shown so far, oldest first, taken from the trace; each entry keeps its loop
  // time in "t" and its words in "text".
  std::vector<nlohmann::json> texts() const {
    std::vector<nlohmann::json> out;
    for (auto& l : traceLines)
      if (l["kind"] == "text" && l["object"] == "dialogText") out.push_back(l);
    return out;
  }
  /// Loop time of the first `active` line of `object` with `value`; -1 when none.
  double activeAt(const std::string& object, bool value) const {
    for (auto& l : traceLines)
      if (l["kind"] == "active" && l["object"] == object && l["value"] == value) return l["t"].get<double>();
    return -1;
  }
  GameObject* scene(int k) const { return holder->scenes[static_cast<size_t>(k)].get(); }
  GameObject* followTarget() const {
    // Only for levels whose layout has a follow camera. For levels 1 and 2 the index is -1, which
    // would read outside the holder's list.
    const int cam = layoutOf(GameConstants::activeLevel).followCam;
    return scene(cam)->getComponent<SmoothFollowCSharp>()->target.get();
  }

  /// Plays the whole story: taps each line as soon as it shows, waits out every delay.
  /// Returns the lines in order; stops once the race start is active.
  std::vector<std::string> playThrough() {
    std::vector<std::string> shown;
    GameObject* race = scene(layoutOf(GameConstants::activeLevel).raceStart);
    // The guard is 7200 frames, or 120 s of loop time, so a script that gets stuck ends the loop
    // and fails the caller's checks instead of hanging the run.
    for (int guard = 0; guard < 60 * 120 && !race->activeSelf(); ++guard) {
      frames(1);
      // A tap can bring the next line within the same call; it is then noticed and tapped after
      // the following frame, so lines are taken one at a time and none is skipped.
      if (texts().size() > shown.size()) {
        shown.push_back(texts().back()["text"]);
        press();
      }
    }
    return shown;
  }
};

// Each dip lasts 2 s with the shot change in its middle: 5 to 7 s with the change at 6, then 11 to
// 13 s with the change at 12. The dip flag is read half a second off its edges, the shot changes
// at their exact time.
TEST_F(LevelScriptsTest, LevelFourOpensWithTwoLongFadesAndTwoShotChangesThenTheFirstLineAtTwelveSeconds) {
  launch(4);
  runUntil(5.5);
  EXPECT_FALSE(dip->toggleFade) << "first dip starts at 5 s";
  runUntil(6.0);
  EXPECT_DOUBLE_EQ(activeAt("scene0", false), 6.0);
  EXPECT_DOUBLE_EQ(activeAt("scene1", true), 6.0);
  EXPECT_TRUE(holder->gameObject().getComponent<Animator>()->getBool("one"));
  runUntil(7.5);
  EXPECT_TRUE(dip->toggleFade) << "first dip ends at 7 s";
  runUntil(11.5);
  EXPECT_FALSE(dip->toggleFade) << "second dip starts at 11 s";
  EXPECT_TRUE(texts().empty());
  runUntil(12.5);
  EXPECT_DOUBLE_EQ(activeAt("scene1", false), 12.0);
  EXPECT_DOUBLE_EQ(activeAt("scene2", true), 12.0);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_DOUBLE_EQ(texts()[0]["t"].get<double>(), 12.0);
  EXPECT_EQ(prefixOf(texts()[0]["text"]), "Boss 1: ");
  // In this layout the camera looks at scene4 while the boss speaks and at scene5 while the player
  // does.
  EXPECT_EQ(followTarget(), scene(4));
  EXPECT_TRUE(dialogBox->activeSelf());
  EXPECT_TRUE(dialogBox->getComponent<Button>()->interactable);
  EXPECT_EQ(gpm->gameCounter, 5);
}

TEST_F(LevelScriptsTest, LevelFourTapsAlternateSpeakersAndTheLastTapHandsOverTwoSecondsLater) {
  launch(4);
  runUntil(12.0);
  for (int i = 0; i < 7; ++i) {
    runFor(0.5);
    ASSERT_TRUE(press());
    // Tap 1 (i = 0) brings the second line, which is the player's, so even values of i give
    // scene5. The loop over the lines below starts at the boss's opening line, so there the even
    // ones are the boss's.
    EXPECT_EQ(followTarget(), scene(i % 2 == 0 ? 5 : 4)) << "after tap " << i + 1;
  }
  const auto lines = texts();
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(prefixOf(lines[i]["text"]), i % 2 == 0 ? "Boss 1: " : "Player: ") << i;
  runFor(0.5);
  const double lastTap = Time::loopTime();
  // The eighth tap has no line left to show: it closes the box at once, and the race start
  // (scene7) replaces scene6 two seconds later.
  ASSERT_TRUE(press());
  EXPECT_FALSE(dialogBox->activeSelf());
  EXPECT_EQ(texts().size(), 8u);
  runFor(2.5);
  EXPECT_NEAR(activeAt("scene7", true), lastTap + 2.0, 1e-6);
  EXPECT_NEAR(activeAt("scene6", false), lastTap + 2.0, 1e-6);
  EXPECT_EQ(gpm->gameCounter, 14);
  // Nothing more happens by itself: the player-in step waits for another call.
  runFor(10);
  EXPECT_EQ(gpm->gameCounter, 14);
}

TEST_F(LevelScriptsTest, PauseDuringTheFirstFadeHoldsTheScript) {
  launch(4);
  runUntil(3.0);
  // Loop time runs on at time scale 0, so runUntil still returns, while the script's delays stand
  // still. The 2 s pause moves the first shot change from 6 to 8 s and the first line from 12 to
  // 14 s.
  Time::setTimeScale(0);
  runUntil(5.0);
  Time::setTimeScale(1);
  runUntil(15.0);
  ASSERT_FALSE(texts().empty());
  EXPECT_NEAR(texts()[0]["t"].get<double>(), 14.0, 1e-6);
  EXPECT_NEAR(activeAt("scene1", true), 8.0, 1e-6);
}

TEST_F(LevelScriptsTest, FirstLineTimeAndSpeakerOfEachStoryLevel) {
  struct Case {
    int level;
    double firstLineAt;
    const char* speaker;
  } cases[] = {
      {2, 0.0, "Player: "}, {3, 2.0, "Enemy: "},   {5, 6.0, "Boss 2: "},
      {9, 6.0, "Boss 3: "}, {13, 6.0, "Player: "}, {17, 6.0, "Player: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The fixture is rebuilt by hand for each case, so no trace, log or scheduled step of one
    // level leaks into the next.
    TearDown();
    SetUp();
    launch(c.level);
    runUntil(c.firstLineAt + 1.0);
    // A second passes without a tap and there is still one line: the script does not go on by
    // itself.
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NEAR(texts()[0]["t"].get<double>(), c.firstLineAt, 1e-6);
    EXPECT_EQ(prefixOf(texts()[0]["text"]), c.speaker);
    if (c.level >= 5) {
      // The pass and the shot change ran in the same call as the line.
      EXPECT_NEAR(activeAt("scene0", false), 6.0, 1e-6);
      EXPECT_NEAR(activeAt("scene1", true), 6.0, 1e-6);
      // The std::string makes this compare the characters; two plain char pointers would compare
      // addresses.
      EXPECT_EQ(followTarget(), scene(c.speaker == std::string("Player: ") ? 5 : 4));
    }
    if (c.level == 3) {
      EXPECT_TRUE(dip->toggleFade) << "level 3 opens without a fade";
      EXPECT_EQ(followTarget(), scene(2));
    }
  }
}

// Also pins the odd ones out: level 1 has a line without a speaker, and in level 5 the last boss
// line belongs to Boss 1, not Boss 2.
TEST_F(LevelScriptsTest, EveryStoryLevelPlaysItsSpeakersInOrderAndHandsOver) {
  const std::string P = "Player: ", F = "Friend: ", E = "Enemy: ";
  const std::string B1 = "Boss 1: ", B2 = "Boss 2: ", B3 = "Boss 3: ", B4 = "Boss 4: ", B5 = "Boss 5: ";
  struct Case {
    int level;
    std::vector<std::string> speakers;
    int lastStepDone;  ///< gameCounter after the hand-over
  } cases[] = {
      {1, {P, F, P, "", F, P, E, P}, 14},
      {2, {P, E, P, E, P}, 8},
      {3, {E, P, E, P}, 8},
      {4, {B1, P, B1, P, B1, P, B1, P}, 14},
      {5, {B2, P, B2, P, B2, P, B1, P}, 14},
      {9, {B3, P, B3, P, B3, P}, 14},
      {13, {P, B4, P, B4, P, B4}, 14},
      {17, {P, B5, P, B5, P, B5, P, B5, P, B5}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TearDown();
    SetUp();
    launch(c.level);
    const std::vector<std::string> shown = playThrough();
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(shown.size(), c.speakers.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(prefixOf(shown[i]), c.speakers[i]) << shown[i];
      // A "Boss 1: " prefix is 8 characters long, so such a line needs at least 14; the line
      // without a prefix needs at least 6.
      EXPECT_GT(shown[i].size(), c.speakers[i].size() + 5) << "a real line follows the prefix";
    }
    EXPECT_EQ(gpm->gameCounter, c.lastStepDone);
    EXPECT_FALSE(dialogBox->activeSelf());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
  }
}

// The opening line and five taps make six lines. The sixth tap closes the box with the counter
// already at 13, and the race start follows 2 s later, in the middle of the dip.
TEST_F(LevelScriptsTest, LevelsNineAndThirteenGoStraightFromTheSixthLineToTheShortFade) {
  for (int level : {9, 13}) {
    SCOPED_TRACE(level);
    TearDown();
    SetUp();
    launch(level);
    runUntil(8.0);  // past the opening dip
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(press());
    ASSERT_EQ(texts().size(), 6u);
    const double tap = Time::loopTime();
    ASSERT_TRUE(press());
    EXPECT_FALSE(dialogBox->activeSelf());
    EXPECT_EQ(texts().size(), 6u);
    EXPECT_EQ(gpm->gameCounter, 13);
    runFor(1.5);
    EXPECT_FALSE(dip->toggleFade);
    runFor(1.0);
    EXPECT_NEAR(activeAt("scene7", true), tap + 2.0, 1e-6);
  }
}

TEST_F(LevelScriptsTest, LevelOneSwitchesShotsAndAnimatorAroundItsLines) {
  launch(1);
  runUntil(3.5);
  EXPECT_FALSE(dip->toggleFade);
  EXPECT_TRUE(texts().empty());
  runUntil(4.0);
  EXPECT_NEAR(activeAt("scene0", false), 4.0, 1e-6);
  EXPECT_NEAR(activeAt("scene1", true), 4.0, 1e-6);
  ASSERT_EQ(texts().size(), 1u);
  Animator* anim = holder->gameObject().getComponent<Animator>();
  for (int i = 0; i < 4; ++i) press();  // lines 3-5, then the short fade
  EXPECT_FALSE(dialogBox->activeSelf());
  // The tap only starts the fade. The animator flag and the change from scene1 to scene2 come with
  // the delay, and the box then opens again for the remaining lines.
  EXPECT_FALSE(anim->getBool("1"));
  runFor(2.0);
  EXPECT_TRUE(anim->getBool("1"));
  EXPECT_FALSE(scene(1)->activeSelf());
  EXPECT_TRUE(scene(2)->activeSelf());
  EXPECT_TRUE(dialogBox->activeSelf());
}

TEST_F(LevelScriptsTest, LevelsWithoutAScriptIgnoreSetGameCounter) {
  for (int level : {6, 7, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20}) {
    SCOPED_TRACE(level);
    TearDown();
    SetUp();
    launch(level);
    // Counted after launch, so that anything the scene itself keeps scheduled is left out and only
    // work added by the calls would show.
    const size_t scheduled = engine->scheduler().scheduledCount();
    for (int i = 0; i < 3; ++i) gpm->setGameCounter();
    runFor(1.0);
    EXPECT_EQ(gpm->gameCounter, 1);
    EXPECT_EQ(engine->scheduler().scheduledCount(), scheduled);
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(logLines.empty());
  }
}

TEST_F(LevelScriptsTest, CallsOutsideTheScriptOnlyLog) {
  launch(2);
  // Taps through the story until the counter stands at 8, the value level 2 keeps after its last
  // step. There is no frame limit here, so a script that stalls earlier would never leave this
  // loop.
  while (gpm->gameCounter < 8) {
    runFor(0.2);
    press();
  }
  // Lets the delayed hand-over finish, so that the counts taken next are not disturbed by its
  // trace lines.
  runFor(3.0);
  ASSERT_TRUE(scene(1)->activeSelf());
  const size_t traced = traceLines.size();
  logLines.clear();
  gpm->setGameCounter();
  gpm->setGameCounter();
  EXPECT_EQ(gpm->gameCounter, 8);
  EXPECT_EQ(logLines.size(), 2u);
  // Each stray call adds exactly one trace line, and it is of kind "log": no text, no activation
  // and no step of the counter.
  ASSERT_EQ(traceLines.size(), traced + 2);
  for (size_t i = traced; i < traceLines.size(); ++i) EXPECT_EQ(traceLines[i]["kind"], "log");
  // A counter below the first step is treated like one past the end: the call logs and leaves it
  // at 0.
  gpm->gameCounter = 0;
  gpm->setGameCounter();
  EXPECT_EQ(gpm->gameCounter, 0);
  EXPECT_EQ(logLines.size(), 3u);
}

TEST_F(LevelScriptsTest, PlayerInStepActivatesTheBikeAndHidesTheBox) {
  launch(4);
  // Jumps straight to the step that the played story stops before. No frame runs after this, so
  // the opening fades still pending from launch cannot interfere.
  gpm->gameCounter = 14;
  // Bike off and box on, the opposite of what the step should leave, so both checks prove a
  // change.
  bike->setActive(false);
  dialogBox->setActive(true);
  gpm->setGameCounter();
  EXPECT_TRUE(bike->activeSelf());
  EXPECT_FALSE(dialogBox->activeSelf());
  EXPECT_EQ(gpm->gameCounter, 15);
  gpm->setGameCounter();
  EXPECT_EQ(gpm->gameCounter, 15);
  // The one log line comes from the second call, at 15; the step at 14 logs nothing.
  EXPECT_EQ(logLines.size(), 1u);
}

}  // namespace tc::test

// The level loader on a gameplay scene built in code (20 empty level roots and start markers,
// the bikes, the camera and the display), and on the real "GamePlay" scene.
#include "game/world/LevelManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

#include "game/play/Player.h"
#include "game/state/GameConstants.h"
#include "game/world/CutScenes.h"
#include "game/world/DialogScript.h"
#include "game/world/FakeLevelRun.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/ui/Widgets.h"
#include "support/game/GameEngineFixture.h"
#include "support/game/GameFixture.h"

namespace tc::test {

namespace {

// Each test sets GameConstants, calls build() and then reads the outcome from the scene objects
// and from the FakeLevelRun. The raw pointers refer to the scene built last, so another build()
// replaces them all.
class LevelManagerTest : public GameEngineFixture {
 protected:
  // The engine starts without game content and without a test scene, because build() supplies the
  // scene.
  LevelManagerTest() : GameEngineFixture({.content = false, .testScene = false}) {}
  LevelManager* lm = nullptr;
  FakeLevelRun* run = nullptr;
  Text* objText = nullptr;

  /// Builds the scene; `markerParentYaw` turns the parent of every start marker.
  void build(bool testMode = false, int level = 1, int character = 1, float markerParentYaw = 40) {
    auto s = std::make_unique<Scene>("GamePlay");
    // The raw pointer is kept because ownership passes to the engine at the end of build().
    scene = s.get();
    GameObject& managers = scene->createObject("managers");
    run = &managers.addComponent<FakeLevelRun>();
    // Woken once its fields are set, as the scene loader does.
    GameObject& lmObj = scene->createObject("LevelManager");
    lmObj.setActive(false);
    lm = &lmObj.addComponent<LevelManager>();
    lm->gpm = run;
    lm->testMode = testMode;
    // These two fields count only in test mode; otherwise the loader takes the level and the rider
    // from GameConstants.
    lm->level = level;
    lm->character = character;
    run->camera = &scene->createObject("mainCam");
    run->hud = &scene->createObject("mainCanvas");
    GameObject& box = scene->createObject("objBox");
    box.setActive(false);
    objText = &scene->createObject("objText").addComponent<Text>();
    auto& ds = scene->createObject("dialogScript").addComponent<DialogScript>();
    ds.objBox = &box;
    ds.objText = objText;
    ds.gpm = run;
    run->dialog = &ds;
    // Only three riders exist here, so a test may choose characters 1 to 3. The bikes start
    // inactive, which makes an active one proof that the loader switched it on.
    for (int r = 1; r <= 3; ++r) {
      GameObject& bike = scene->createObject("bike" + std::to_string(r));
      bike.setActive(false);
      lm->playerBikes.push_back(&bike);
    }
    GameObject& turned = scene->createObject("markers");
    // The turned parent separates a marker's local orientation from its world orientation: with
    // the default 40 degrees, a local yaw of 10 is a world yaw of 50. With no turn the two would
    // agree and a test could not tell which one was copied.
    turned.transform().setEulerAngles({0, markerParentYaw, 0});
    for (int n = 1; n <= 20; ++n) {
      GameObject& root = scene->createObject("level" + std::to_string(n));
      root.setActive(false);
      lm->levels.push_back(&root);
      GameObject& marker = scene->createObject("start" + std::to_string(n), &turned);
      // Every marker gets its own place, so a bike put on the wrong marker fails the position
      // check. Level 3, for instance, has local position (3, 0, 6).
      marker.transform().localPosition = {float(n), 0, 2.0f * float(n)};
      marker.transform().setLocalEulerAngles({0, 10.0f, 0});
      lm->startingPoints.push_back(&marker);
      lm->CutSceneScripts.push_back(
          &scene->createObject("cut" + std::to_string(n)).addComponent<CutScenes>());
    }
    lmObj.setActive(true);
    engine->activateScene(std::move(s));
    // One frame passes before the test looks, so that the scene's first-frame work is done.
    engine->runFrame(1.0 / 60);
  }
  // Riders count from 1 and the list from 0, so bike(2) is playerBikes[1]. There is no range
  // check: r must be 1 to 3.
  GameObject& bike(int r) { return *lm->playerBikes[static_cast<size_t>(r - 1)]; }
  int activeRoots() {
    int n = 0;
    // Each active root adds 1, since the bool converts to an int. Roots are counted by their own
    // flag, not by their parents' state.
    for (auto* r : pointers(lm->levels)) n += r->activeSelf();
    return n;
  }
};

TEST_F(LevelManagerTest, SetsEveryLevelUpAsItsTableSays) {
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    // The choice must be stored before build(), because the loader reads it while the scene comes
    // up.
    GameConstants::activeLevel = n;
    GameConstants::activeCharacter = 2;
    build();
    EXPECT_EQ(run->playerBike(), &bike(2));
    EXPECT_TRUE(bike(2).activeSelf());
    EXPECT_TRUE(lm->levels[static_cast<size_t>(n - 1)]->activeSelf());
    // Together with the line before, this proves that the chosen root is on and the other nineteen
    // are off.
    EXPECT_EQ(activeRoots(), 1);
    const bool hidden = LevelManager::isStoryLevel(n);
    // Story levels are 1 to 5, 9, 13 and 17. On these the camera and the display start hidden; on
    // the others both stay shown.
    EXPECT_EQ(hidden, n <= 5 || n == 9 || n == 13 || n == 17);
    EXPECT_EQ(run->camera->activeSelf(), !hidden);
    EXPECT_EQ(run->hud->activeSelf(), !hidden);

    GameObject* marker = lm->startingPoints[static_cast<size_t>(n - 1)].get();
    Transform& t = bike(2).transform();
    EXPECT_LT(glm::distance(t.position(), marker->transform().position()), 1e-4f);
    // Levels 4 and 9 copy the marker's local orientation, which under the turned parent
    // is 40 degrees off its world orientation.
    const glm::quat want =
        (n == 4 || n == 9) ? marker->transform().localRotation : marker->transform().rotation();
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_GT(std::abs(glm::dot(t.rotation(), want)), 0.9999f);
    if (n == 4 || n == 9) {
      // Guards the check above against passing for both orientations. Rotations 40 degrees apart
      // give a dot product of cos 20, about 0.94, which is below 0.99.
      EXPECT_LT(std::abs(glm::dot(t.rotation(), marker->transform().rotation())), 0.99f);
    }
  }
}

TEST_F(LevelManagerTest, FollowCameraAimsAtTheChosenBikeOnceItIsActive) {
  GameConstants::activeCharacter = 3;
  build();
  EXPECT_EQ(run->aimedAt, &bike(3));
  EXPECT_TRUE(bike(3).activeSelf());
}

// Test mode writes the component's own level and character over GameConstants, so code that reads
// the constants later sees level 7 and rider 2 as well.
TEST_F(LevelManagerTest, TestModeReplacesTheStoredChoice) {
  GameConstants::activeLevel = 3;
  GameConstants::activeCharacter = 1;
  build(true, 7, 2);
  EXPECT_EQ(GameConstants::activeLevel, 7);
  EXPECT_EQ(GameConstants::activeCharacter, 2);
  EXPECT_TRUE(lm->levels[6]->activeSelf());
  EXPECT_EQ(run->playerBike(), &bike(2));
}

// Takes the numbers just outside both ends of the range. The rider is still chosen and the camera
// still aimed, but no root is activated, nothing is hidden and the bike stays at the origin
// instead of moving to a marker.
TEST_F(LevelManagerTest, LevelsOutsideOneToTwentySetNothingUp) {
  for (int n : {0, 21}) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameConstants::activeLevel = n;
    build();
    EXPECT_EQ(activeRoots(), 0);
    EXPECT_TRUE(run->camera->activeSelf());
    EXPECT_TRUE(run->hud->activeSelf());
    EXPECT_EQ(run->playerBike(), &bike(1));
    EXPECT_EQ(run->aimedAt, &bike(1));
    EXPECT_EQ(bike(1).transform().position(), glm::vec3(0));
  }
}

TEST_F(LevelManagerTest, ShowDialogGivesTheObjectiveOfLevelsOneToEight) {
  const char* texts[] = {
      "Kill Three Enemy Soldiers and then Goto the Next Destination!",
      "Kill Four Enemy Soldiers and then Goto the Next Destination!",
      "Avoid the Icy Waters & Follow Arrows to Goto the Top, Kill Three Soldiers!",
      "Kill Enemy Soldiers on your way to Rescue the Civilian!",
      "Rescue Civilians Near Crash Site, Kill All Enemy Soldiers",
      "Kill All Enemy Soldiers and Rescue Civilian in Red Building!",
      "Kill All Enemy Soldiers and Rescue Civilian in Next Green Building!",
      "Rescue Executive in Next Building, Kill All Enemy Soldiers You Encounter!",
  };
  GameConstants::activeLevel = 7;
  build();
  // The scene is built only once, for level 7. The objective follows the value of activeLevel at
  // the moment of the call, so changing the constant is enough to ask for another level's text.
  for (int n = 1; n <= 8; ++n) {
    GameConstants::activeLevel = n;
    // Clearing the text first keeps the previous level's objective from being mistaken for a new
    // one.
    objText->text.clear();
    // Odd levels go through showDialog and even ones through hideCam, which shows that both calls
    // end in the objective of the current level.
    if (n % 2)
      lm->showDialog();
    else
      lm->hideCam();
    EXPECT_EQ(objText->text, texts[n - 1]) << "level " << n;
  }
  EXPECT_TRUE(engine->activeScene()->find("objBox") != nullptr);
}

// From level 9 on there is no objective text. Level 9 switches on its own root instead, and does
// not switch off the root that is already active.
TEST_F(LevelManagerTest, ShowDialogOfLevelNineActivatesItsRootAndLaterLevelsDoNothing) {
  GameConstants::activeLevel = 12;
  build();
  for (int n = 9; n <= 20; ++n) {
    GameConstants::activeLevel = n;
    objText->text.clear();
    lm->showDialog();
    EXPECT_EQ(objText->text, "") << "level " << n;
  }
  // Index 8 is level 9; the first pass of the loop activated it.
  EXPECT_TRUE(lm->levels[8]->activeSelf());
  EXPECT_EQ(activeRoots(), 2);  // level 12 and level 9
}

TEST_F(LevelManagerTest, StartFirstLevelPutsThePlayerOnTheFirstMarkerWithCameraAndDisplay) {
  GameConstants::activeLevel = 1;
  build();
  // Level 1 is a story level, so the camera starts hidden. Without this precondition the check
  // after startFirstLevel would prove nothing.
  ASSERT_FALSE(run->camera->activeSelf());
  lm->startFirstLevel();
  EXPECT_TRUE(run->camera->activeSelf());
  // The display came back, and the objective box that follows hides it again.
  EXPECT_FALSE(run->hud->activeSelf());
  EXPECT_TRUE(engine->activeScene()->find("objBox") != nullptr);
  EXPECT_LT(glm::distance(bike(1).transform().position(), lm->startingPoints[0]->transform().position()),
            1e-4f);
  EXPECT_EQ(objText->text, "Kill Three Enemy Soldiers and then Goto the Next Destination!");
}

// Runs on the game's real scene, so these checks guard the scene's data and not just the loader's
// logic.
class LevelManagerSceneTest : public GameFixture {};

TEST_F(LevelManagerSceneTest, TheGameplaySceneHoldsEveryTableEntry) {
  // Starts level 12 with rider 9, the last entry of the bike list; the checks on active bikes and
  // roots below rest on these two numbers.
  launchLevel(12, 9);
  frame();
  auto* lm = engine().findObjectOfType<LevelManager>();
  ASSERT_NE(lm, nullptr);
  EXPECT_FALSE(lm->testMode);
  for (auto* v : {&lm->levels, &lm->startingPoints, &lm->Enemies, &lm->Traffic, &lm->weather}) {
    ASSERT_EQ(v->size(), 20u);
    // The size alone is not enough: an entry can be present and still refer to nothing.
    for (auto* o : pointers(*v)) EXPECT_NE(o, nullptr);
  }
  ASSERT_EQ(lm->CutSceneScripts.size(), 20u);
  for (auto* c : pointers(lm->CutSceneScripts)) EXPECT_NE(c, nullptr);
  ASSERT_EQ(lm->playerBikes.size(), 9u);
  for (int r = 1; r <= 9; ++r) {
    GameObject* b = lm->playerBikes[static_cast<size_t>(r - 1)].get();
    // The loader picks a bike by position in the list, so the order must match the names: entry 0
    // is bike1 and entry 8 is bike9.
    EXPECT_EQ(b->name(), "bike" + std::to_string(r));
    EXPECT_EQ(b->tag(), "Player");
    ASSERT_NE(b->getComponent<Player>(), nullptr);
    EXPECT_NE(b->getComponent<Player>()->driver, nullptr);
    EXPECT_EQ(b->activeSelf(), r == 9);
  }
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(lm->levels[static_cast<size_t>(n - 1)]->activeSelf(), n == 12);
  auto* cam = object("mainCam")->getComponent<BikeFollowCamera>();
  // Rider 9 sits at index 8, so the follow camera must have been given that bike.
  EXPECT_EQ(cam->target, lm->playerBikes[8]);
  EXPECT_NE(cam->riderReference, nullptr);
}

}  // namespace
}  // namespace tc::test

/*
 * Checks a chain of checkpoints that the player rides through: each one reached activates the next
 * and removes itself, and the last one also removes a marker object. The fixture builds three of
 * them, and rideTo() puts a bike on one and runs frames so that the trigger can react. The
 * remaining tests call single methods directly, without riding.
 */
#include "game/world/DestinationPoint.h"

#include "game/world/LevelWorldFixture.h"
#include "platform/packages/BikeController.h"

namespace tc::test {
namespace {

class DestinationPointTest : public LevelWorldFixture {
 protected:
  /// A chain of three checkpoints 20 m apart along +z, the first active.
  void SetUp() override {
    LevelWorldFixture::SetUp();
    ground();
    hide = &make("hideDest");
    for (int i = 0; i < 3; ++i) {
      // The points lie at z = 20, 40 and 60.
      GameObject& o = triggerBox("CheckPnt_" + std::to_string(i), "cp", {0, 1, 20.0f * (i + 1)});
      cps.push_back(&o.addComponent<DestinationPoint>());
      // The later points start inactive, so that only the one before can bring them into play.
      if (i > 0) o.setActive(false);
    }
    cps[0]->nextDestination = &cps[1]->gameObject();
    cps[1]->nextDestination = &cps[2]->gameObject();
    cps[2]->isLast = true;
    cps[2]->hideDest = hide;
    player = &bike({0, 0, 0});
    frames(2);
  }
  void rideTo(GameObject& cp, GameObject* who = nullptr) {
    // The position is copied first, as the checkpoint may be gone once the frames have run. Only x
    // and z are used; the bike stays at ground height.
    glm::vec3 p = cp.transform().position();
    (who ? who : player)->getComponent<Rigidbody>()->teleport({p.x, 0.0f, p.z}, glm::quat(1, 0, 0, 0));
    // Moving the body is not enough: the trigger reacts only while frames run.
    frames(3);
  }

  std::vector<DestinationPoint*> cps;
  GameObject* hide = nullptr;
  GameObject* player = nullptr;
};

TEST_F(DestinationPointTest, RidingThroughTheChainLeadsPointByPoint) {
  // Taken before the ride, because a reached checkpoint removes itself and its component must not
  // be used afterwards.
  GameObject* c0 = &cps[0]->gameObject();
  GameObject* c1 = &cps[1]->gameObject();
  GameObject* c2 = &cps[2]->gameObject();
  rideTo(*c0);
  EXPECT_EQ(scene->find("CheckPnt_0"), nullptr) << "reached checkpoint removes itself";
  ASSERT_TRUE(c1->activeSelf());
  EXPECT_FALSE(c2->activeSelf());
  EXPECT_NE(scene->find("hideDest"), nullptr) << "only the last one removes hideDest";
  rideTo(*c1);
  EXPECT_EQ(scene->find("CheckPnt_1"), nullptr);
  ASSERT_TRUE(c2->activeSelf());
  rideTo(*c2);
  EXPECT_EQ(scene->find("CheckPnt_2"), nullptr);
  EXPECT_EQ(scene->find("hideDest"), nullptr);
}

TEST_F(DestinationPointTest, OnlyThePlayersBikeTriggersIt) {
  GameObject& rival = bike({10, 0, 0}, "Enemy");
  frames(2);
  // The rival goes through the very point that reacts to the player, so the bike is the only
  // difference.
  rideTo(cps[0]->gameObject(), &rival);
  EXPECT_NE(scene->find("CheckPnt_0"), nullptr);
  EXPECT_FALSE(cps[1]->gameObject().activeSelf());
}

TEST_F(DestinationPointTest, UntaggedCheckpointNeverReacts) {
  cps[0]->gameObject().setTag("Untagged");
  rideTo(cps[0]->gameObject());
  EXPECT_NE(scene->find("CheckPnt_0"), nullptr);
  EXPECT_FALSE(cps[1]->gameObject().activeSelf());
}

TEST_F(DestinationPointTest, LastCheckpointStillActivatesItsNextDestination) {
  GameObject& finish = make("finishMarker");
  finish.setActive(false);
  cps[2]->nextDestination = &finish;
  // Activated by hand to reach the last point without riding through the first two.
  cps[2]->gameObject().setActive(true);
  frames(1);
  rideTo(cps[2]->gameObject());
  EXPECT_TRUE(finish.activeSelf());
  EXPECT_EQ(scene->find("hideDest"), nullptr);
  EXPECT_EQ(scene->find("CheckPnt_2"), nullptr);
}

TEST_F(DestinationPointTest, SetCPNumReadsTheNumberAfterNineCharacters) {
  struct Case {
    // The first nine characters are skipped whatever they are, and one is added to the number
    // after them: "CheckPnt_12" gives 13 and "Waypoint_7" gives 8.
    const char* name;
    int num;
  } cases[] = {{"CheckPnt_0", 1}, {"CheckPnt_12", 13}, {"Waypoint_7", 8}};
  for (const Case& c : cases) {
    cps[0]->gameObject().setName(c.name);
    cps[0]->setCPNum();
    EXPECT_EQ(cps[0]->checkPointNum, c.num) << c.name;
  }
}

TEST_F(DestinationPointTest, CrashPlayerSetsTheCrashSwitchOfTheBikeInNextDestination) {
  auto& controller = player->addComponent<BikeController>();
  // crashPlayer() finds the bike through nextDestination, so here that field holds the player and
  // not a checkpoint.
  cps[0]->nextDestination = player;
  cps[0]->crashPlayer();
  EXPECT_TRUE(controller.crash);
}

TEST_F(DestinationPointTest, CompleteShowsTheDisplayAndCompletesOnceButLogsEveryTime) {
  FakeLevelRun& run = levelRun();
  run.hud->setActive(false);
  cps[0]->gpm = &run;
  // With the flag already set, Complete() must leave the display and the run alone.
  cps[0]->completeTimeCheck = true;  // already completed from here: nothing but the line
  cps[0]->Complete();
  EXPECT_FALSE(run.hud->activeSelf());
  EXPECT_TRUE(run.endings.empty());
  cps[0]->completeTimeCheck = false;
  cps[0]->Complete();
  EXPECT_TRUE(run.hud->activeSelf());
  EXPECT_TRUE(cps[0]->completeTimeCheck);
  // Hidden again so that a third call which shows it would be noticed.
  run.hud->setActive(false);
  cps[0]->Complete();
  EXPECT_FALSE(run.hud->activeSelf());
  // Three calls, one ending: only the call that found the flag clear completed the level, while
  // each of them logged its line.
  EXPECT_EQ(run.endings, std::vector<std::string>{"complete"});
  EXPECT_EQ(countLog("DP Complete"), 3);
}

}  // namespace
}  // namespace tc::test

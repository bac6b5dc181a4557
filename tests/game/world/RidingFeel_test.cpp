// Whole levels as a rider meets them: barriers that let the bike ride on, the reset to the road,
// the sounds of a level's moments, one music source, and traffic early in every ride.
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "game/world/LevelManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/BikeReset.h"
#include "platform/packages/RouteFollower.h"
#include "platform/physics/Rigidbody.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

class RidingFeelTest : public GameFixture {
 protected:
  BikeController& bike() { return *engine().findWithTag("Player")->getComponent<BikeController>(); }
  double soundAt(const std::string& object, int index = 0) const {
    auto l = lines("sound", "object", object);
    return static_cast<int>(l.size()) > index ? static_cast<double>(l[index]["t"]) : -1.0;
  }
  /// Every playing music source of the running game (scene and kept objects).
  std::vector<AudioSource*> musicPlaying() {
    std::vector<AudioSource*> out;
    for (Scene* s : {engine().activeScene(), &engine().persistentScene()})
      for (const auto& root : s->roots()) {
        std::vector<AudioSource*> sources;
        root->getComponentsInChildren(sources);
        for (auto* a : sources)
          if (a->clip == "music" && a->isPlaying()) out.push_back(a);
      }
    return out;
  }
};

TEST_F(RidingFeelTest, AGlancingBarrierHitRidesOnAndAJamOrALeftRoadIsResetToTheRoad) {
  launchLevel(7);  // a race without story: the countdown gives "GO!!!" at about 5 s
  script("at 5.2 drive 1 0\nat 9.0 drive 1 0.5\n");
  runFor(9.0);
  BikeController& b = bike();
  float before = b.speed();
  ASSERT_GT(before, 15.0f);
  // Steering into the barrier beside the road until it touches.
  double touched = -1;
  for (int i = 0; i < 600 && touched < 0; ++i) {
    frame();
    if (b.handlingModel().sinceContact() == 0.0f) touched = now();
  }
  ASSERT_GT(touched, 0) << "reached the barrier";
  EXPECT_GT(b.handlingModel().sinceHeadOn(), 100.0f) << "a glancing hit, not a head-on one";
  script("at " + std::to_string(now() + 0.1) + " drive 1 0\n");
  runFor(1.0);
  EXPECT_GT(b.speed(), 0.6f * before) << "slid along it and rode on";
  EXPECT_FALSE(logged("Bike back on the road"));

  // Put off the road beyond the barrier, facing away: back on the road 3 s later.
  auto* reset = b.gameObject().getComponent<BikeReset>();
  ASSERT_TRUE(reset && reset->hasRoad());
  glm::vec3 p = b.transform().position();
  b.gameObject().getComponent<Rigidbody>()->teleport(p + b.transform().right() * 30.0f,
                                                     glm::angleAxis(2.0f, glm::vec3(0, 1, 0)));
  b.resetMotion();
  script("at " + std::to_string(now() + 0.01) + " drive 0 0\n");
  double left = now();
  runFor(3.2);
  auto back = first("log", "text", "Bike back on the road");
  ASSERT_FALSE(back.is_null());
  EXPECT_NEAR(static_cast<double>(back["t"]) - left, 3.0, 0.1);
  EXPECT_FALSE(b.crash);

  // Asked for with the reset control (R / pad Y).
  script("at " + std::to_string(now() + 0.1) + " call BikeReset.resetToRoad\n");
  runFor(0.2);
  EXPECT_EQ(reset->resets(), 2);
  EXPECT_LT(b.speed(), 3.0f) << "at walking pace";
}

TEST_F(RidingFeelTest, TheRideSoundsItsCheckpointsAndItsFinishAsTheyHappen) {
  launchLevel(6);
  script("at 1.0 warp name:CheckPnt_0\nat 2.0 warp name:CheckPnt_1\nat 3.0 warp tag:End\n");
  runFor(3.5);
  EXPECT_NEAR(soundAt("checkpointSound", 0), 1.0, 0.05);
  EXPECT_NEAR(soundAt("checkpointSound", 1), 2.0, 0.05);
  EXPECT_NEAR(soundAt("finishSound"), 3.0, 0.05);
  runFor(4.0);
  EXPECT_EQ(lines("sound", "object", "finishSound").size(), 1u) << "once, not again at the completion";
}

TEST_F(RidingFeelTest, CrossingTheFinishOfARaceSoundsTheFinish) {
  launchLevel(7);
  script("at 6.0 warp tag:lap\nat 6.5 warp tag:mid\nat 7.0 warp tag:lap\nat 7.5 warp start\n");
  runFor(7.4);
  EXPECT_LT(soundAt("finishSound"), 0) << "not before the finish";
  runFor(1.0);
  // The lap counts as the bike leaves the line (at 7.5 s); the sound comes with it.
  EXPECT_NEAR(soundAt("finishSound"), 7.5, 0.05);
}

TEST_F(RidingFeelTest, OneMusicSourcePlaysInGamePlayAtTheScenesVolume) {
  // Started straight in the level, and reached from the menus (with the kept music).
  launchLevel(7);
  runFor(0.5);
  auto direct = musicPlaying();
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_FLOAT_EQ(direct[0]->volume, 0.3f);

  TearDown();
  clearTrace();
  launchScene("MainMenu");
  runFor(0.5);
  ASSERT_EQ(musicPlaying().size(), 1u);
  engine().loadScene("GamePlay");
  runFor(0.5);
  auto fromMenu = musicPlaying();
  ASSERT_EQ(fromMenu.size(), 1u);
  EXPECT_FLOAT_EQ(fromMenu[0]->volume, 0.3f);
}

TEST_F(RidingFeelTest, EveryRideMeetsTrafficInItsFirstTwentySeconds) {
  for (int level : {6, 8, 10, 12, 14, 16, 18, 20}) {
    SCOPED_TRACE(level);
    Options o;
    o.level = level;
    o.autopilot = true;
    launch(o);
    frame();
    auto* lm = engine().findObjectOfType<LevelManager>();
    ASSERT_NE(lm, nullptr);
    GameObject* group = lm->Traffic[static_cast<size_t>(level - 1)].get();
    ASSERT_NE(group, nullptr);
    ASSERT_GE(group->childCount(), 2u);
    float nearest = 1e9f;
    for (int i = 0; i < 20 * 60; ++i) {
      frame();
      glm::vec3 at = bike().transform().position();
      for (size_t c = 0; c < group->childCount(); ++c)
        nearest = std::min(nearest, glm::distance(group->child(c)->transform().position(), at));
    }
    EXPECT_LT(nearest, 12.0f) << "a car came by within 20 s";
    EXPECT_TRUE(lines("analytics", "status", "fail").empty());
    TearDown();
    clearTrace();
  }
}

}  // namespace
}  // namespace tc::test

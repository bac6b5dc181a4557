// Whole ride levels in the gameplay scene: crashes, the end marker, checkpoints and traffic,
// driven by scenario actions.
#include <algorithm>

#include "game/world/DestinationPoint.h"
#include "game/world/Traffic.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/RouteFollower.h"
#include "platform/physics/Rigidbody.h"
#include "platform/view/MeshRenderer.h"
#include "support/game/GameFixture.h"

namespace tc::test {
namespace {

class RideLevelTest : public GameFixture {
 protected:
  // Finds active objects only, so a null result below means switched off or removed.
  GameObject* active(const std::string& name) { return engine().find(name); }
  MaterialPtr sceneMaterial(const std::string& name) { return engine().activeScene()->materials().at(name); }
  GameObject* playerBike() { return engine().findWithTag("Player"); }
  // Counts the traced analytics lines with this id, so a test can require exactly one event or
  // none.
  int designEvents(const std::string& id) const {
    return static_cast<int>(lines("analytics", "id", id).size());
  }
};

TEST_F(RideLevelTest, CrashBlinksTipsTheBikeOverAndFailsThreeSecondsLater) {
  launchLevel(6);
  script("at 1.0 warp tag:obstacle\n");
  // Stops just after the warp, before the longer steps that time the blinking. The object is
  // looked up by the same tag that the warp used.
  runFor(1.02);
  GameObject* obstacle = engine().findWithTag("obstacle");
  ASSERT_NE(obstacle, nullptr);
  auto* look = obstacle->getComponent<MeshRenderer>();
  MaterialPtr warning = sceneMaterial("rideWarning");
  runFor(0.05);
  EXPECT_TRUE(logged("player triggered False") || logged("player triggered True"));
  EXPECT_EQ(lines("sound", "object", "crashSound").size(), 1u);
  EXPECT_EQ(look->material(), warning) << "blinking starts with the warning material";
  GameObject* bike = playerBike();
  ASSERT_NE(bike, nullptr);
  auto* controller = bike->getComponent<BikeController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->crash) << "the crash switch is on";
  // Taken right after the hit, as the reference for how far the falling bike may slide.
  glm::vec3 hitAt = bike->transform().position();
  // The material changes every half second: warning just after the hit, own material 0.5 s later,
  // warning again after 1 s. The samples fall a little after each change, not on it.
  runFor(0.5);
  EXPECT_NE(look->material(), warning) << "own material after 0.5 s";
  runFor(0.5);
  EXPECT_EQ(look->material(), warning);
  EXPECT_EQ(designEvents("LevelFail:levelNumber:6"), 0);
  // Down on its side (the rider with it), at the block rather than beyond it.
  EXPECT_LT(bike->transform().up().y, 0.4f);
  EXPECT_LT(glm::distance(bike->transform().position(), hitAt), 2.0f);
  // Brings the clock to about 4.17 s, past the failure due about 3 s after a crash at about 1 s.
  runFor(2.1);
  glm::vec3 fallen = bike->transform().position();
  runFor(0.5);
  // Exact equality holds only if no physics step moves the bike during this half second.
  EXPECT_EQ(bike->transform().position(), fallen) << "the world stops with the failure";
  EXPECT_TRUE(object("mainCanvas")->activeSelf());
  EXPECT_EQ(designEvents("LevelFail:levelNumber:6"), 1);
  EXPECT_EQ(lines("analytics", "status", "fail").size(), 1u);
  double failedAt = first("analytics", "id", "LevelFail:levelNumber:6")["t"];
  double crashedAt = first("sound", "object", "crashSound")["t"];
  // The tolerance is little more than one frame of 1/60 s.
  EXPECT_NEAR(failedAt - crashedAt, 3.0, 0.02);
}

TEST_F(RideLevelTest, SecondCrashWithinThreeSecondsGivesOneFailure) {
  launchLevel(10);
  script("at 1.0 warp name:barrier0\nat 2.0 warp name:barrier1\n");
  // A failure of its own for the second crash would come at about 5 s, so running to 6 s would
  // show it.
  runFor(6.0);
  EXPECT_EQ(lines("sound", "object", "crashSound").size(), 2u);
  EXPECT_EQ(designEvents("LevelFail:levelNumber:10"), 1);
  auto texts = logTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Game Over True"), 1);
}

TEST_F(RideLevelTest, EndMarkerHidesTheDisplayAndCompletesLevelEightWithItsBike) {
  launchLevel(8);
  script("at 1.0 warp tag:End\n");
  runFor(1.05);
  EXPECT_TRUE(logged("player triggered"));
  EXPECT_FALSE(object("mainCanvas")->activeSelf()) << "display hidden at once";
  // Read before the next run: once the display is shown again, the last line for mainCanvas would
  // be that one and the 3 s could not be measured.
  double hiddenAt = lines("active", "object", "mainCanvas").back()["t"];
  runFor(3.0);
  EXPECT_TRUE(object("mainCanvas")->activeSelf());
  auto done = first("analytics", "id", "LevelComplete:levelNumber:8");
  ASSERT_FALSE(done.is_null());
  EXPECT_NEAR(static_cast<double>(done["t"]) - hiddenAt, 3.0, 0.02);
  auto car2 = first("store", "key", "car2");
  ASSERT_FALSE(car2.is_null());
  EXPECT_EQ(car2["value"], 1);
}

TEST_F(RideLevelTest, CrashAfterTheEndCompletedChangesNothing) {
  launchLevel(12);
  // Completion comes at about 4 s, so the crash at 4.5 s falls after it. Its failure would be due
  // at about 7.5 s, within the 9 s run.
  script("at 1.0 warp tag:End\nat 4.5 warp tag:obstacle\n");
  runFor(9.0);
  EXPECT_EQ(designEvents("LevelComplete:levelNumber:12"), 1);
  // Shows that the crash trigger really fired; without this, the missing failure below would prove
  // nothing.
  EXPECT_TRUE(logged("player triggered False") || logged("player triggered True"));
  EXPECT_EQ(designEvents("LevelFail:levelNumber:12"), 0);
  EXPECT_TRUE(lines("timescale", "value", 0.0).empty());
}

TEST_F(RideLevelTest, CheckpointChainLeadsToTheEnd) {
  launchLevel(14);
  runFor(0.5);
  GameObject* root = active("level14");
  ASSERT_NE(root, nullptr);
  int count = 0;
  // rfind with position 0 tests for a prefix. The children are counted whether active or not,
  // which is why the total can exceed the one checkpoint that can be found by name.
  for (auto& c : root->children()) count += c->name().rfind("CheckPnt_", 0) == 0;
  ASSERT_GE(count, 2);
  auto cp = [&](int i) { return "CheckPnt_" + std::to_string(i); };
  ASSERT_NE(active(cp(0)), nullptr);
  for (int i = 1; i < count; ++i) EXPECT_EQ(active(cp(i)), nullptr) << "only the first is active";
  std::string s;
  // One warp per second for all but the last checkpoint: with four, 0, 1 and 2 are reached at 1, 2
  // and 3 s. The gap gives each one time to activate its successor before the next warp looks for
  // it by name.
  for (int i = 0; i + 1 < count; ++i) s += "at " + std::to_string(1.0 + i) + " warp name:" + cp(i) + "\n";
  script(s);
  // Half a second has already run, so four checkpoints bring the clock to about 4.1 s, after the
  // third warp.
  runFor(0.6 + count - 1);
  for (int i = 0; i + 1 < count; ++i)
    EXPECT_EQ(active(cp(i)), nullptr) << "reached checkpoints remove themselves: " << i << " of " << count;
  GameObject* lastCp = active(cp(count - 1));
  ASSERT_NE(lastCp, nullptr) << "each reached checkpoint activates the next";
  ASSERT_TRUE(lastCp->getComponent<DestinationPoint>()->isLast);
  ASSERT_NE(active("routeGuide"), nullptr);
  // Script times count from the start of the run, not from this call, so the current time is
  // added.
  script("at " + std::to_string(now() + 0.2) + " warp name:" + cp(count - 1) + "\n");
  runFor(0.5);
  EXPECT_EQ(active(cp(count - 1)), nullptr);
  EXPECT_EQ(active("routeGuide"), nullptr) << "the last checkpoint removes hideDest";
  EXPECT_NE(active("finishBanner"), nullptr);
}

TEST_F(RideLevelTest, TrafficDrivesItsRoutesAndStopsForThePlayer) {
  launchLevel(16);
  runFor(0.5);
  GameObject* car = engine().findWithTag("Enemy");
  ASSERT_NE(car, nullptr);
  auto* follower = car->getComponent<RouteFollower>();
  ASSERT_NE(follower, nullptr);
  glm::vec3 a = car->transform().position();
  runFor(1.0);
  EXPECT_GT(glm::distance(car->transform().position(), a), 5.0f);
  // Put the bike just ahead of the car: it is in the car's trigger.
  GameObject* bike = playerBike();
  // Placed from the car's position at this moment, because the car is moving and an earlier
  // position would be behind it.
  glm::vec3 ahead = car->transform().position() + car->transform().forward() * 5.0f;
  bike->getComponent<Rigidbody>()->teleport(ahead, car->transform().rotation());
  runFor(0.1);
  EXPECT_TRUE(follower->paused());
  // The car keeps the object that stopped it, so this tells the player's bike from another
  // obstacle.
  EXPECT_EQ(car->getComponent<Traffic>()->otherObj, bike);
  EXPECT_TRUE(logged("Traffic Other: Player"));
}

}  // namespace
}  // namespace tc::test

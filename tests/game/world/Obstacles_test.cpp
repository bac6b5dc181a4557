/*
 * Exercises Obstacles by teleporting a bike into a trigger box and reading what reaches the
 * FakeLevelRun. The tag of the obstacle's object decides the outcome: "obstacle" freezes the bike,
 * plays the crash sound, blinks the material and asks for a failure, while "End" freezes the bike,
 * hides the display and asks for completion. Both endings arrive three seconds after the touch.
 * The riding collider must be tagged "Player" for any of this to happen.
 */
#include "game/world/Obstacles.h"

#include "game/world/AnimatorSlide.h"
#include "game/world/LevelWorldFixture.h"
#include "platform/anim/Animator.h"
#include "platform/view/MeshRenderer.h"

namespace tc::test {
namespace {

class ObstaclesTest : public LevelWorldFixture {
 protected:
  void SetUp() override {
    LevelWorldFixture::SetUp();
    ground();
    run = &levelRun();
    own = std::make_shared<Material>();
    warning = std::make_shared<Material>();
    warning->color = {1, 0, 0, 1};
    player = &bike({0, 0, -20});
  }
  /// An obstacle or end marker 20 m ahead of the bike.
  Obstacles& place(const std::string& tag) {
    GameObject& o = triggerBox(tag + "Object", tag, {0, 1, 0});
    o.addComponent<MeshRenderer>().materials = {own};
    auto& ob = o.addComponent<Obstacles>();
    ob.gpm = run;
    ob.materialToRender = warning;
    // Lets the component start and take its own material before a ride can touch it.
    frames(2);
    return ob;
  }
  // Moves the player, or the given bike, to the middle of the trigger and runs one frame so that
  // the contact is noticed.
  void rideIn(GameObject* who = nullptr) {
    (who ? who : player)->getComponent<Rigidbody>()->teleport({0, 0, 0}, glm::quat(1, 0, 0, 0));
    frames(1);
  }
  void rideOut() {
    // A crash leaves the body kinematic, so it is made dynamic again before it goes back. At z =
    // -20 it is well clear of the box, which reaches only 2 m from its centre, and the next rideIn
    // counts as a new entry.
    player->getComponent<Rigidbody>()->setKinematic(false);
    player->getComponent<Rigidbody>()->teleport({0, 0, -20}, glm::quat(1, 0, 0, 0));
    frames(2);
  }
  // Tests compare the material pointers themselves, so it does not matter that the materials could
  // look alike.
  MaterialPtr shown(Obstacles& ob) const { return ob.gameObject().getComponent<MeshRenderer>()->material(); }

  FakeLevelRun* run = nullptr;
  GameObject* player = nullptr;
  MaterialPtr own, warning;
};

TEST_F(ObstaclesTest, CrashFreezesBikePlaysSoundBlinksAndFailsThreeSecondsLater) {
  Obstacles& ob = place("obstacle");
  EXPECT_EQ(ob.objectMaterial, own) << "own material taken at start";
  rideIn();
  EXPECT_TRUE(logged("player triggered False"));
  EXPECT_TRUE(logged("Obstacle touched by PlayerBike"));
  EXPECT_TRUE(player->getComponent<Rigidbody>()->isKinematic) << "the bike freezes at once";
  EXPECT_EQ(run->crashSounds, 1);
  EXPECT_EQ(shown(ob), warning) << "blinking starts with the warning material";
  glm::vec3 frozenAt = player->transform().position();

  // 0.5 s each way.
  seconds(0.45);
  EXPECT_EQ(shown(ob), warning);
  seconds(0.1);
  EXPECT_EQ(shown(ob), own);
  seconds(0.5);
  EXPECT_EQ(shown(ob), warning);

  // Hidden by hand, because a crash does not hide the display itself; only then can its return be
  // seen.
  run->hud->setActive(false);
  seconds(1.85);  // 2.9 s after the crash
  EXPECT_TRUE(run->endings.empty());
  EXPECT_FALSE(run->hud->activeSelf());
  // Brings the total to 3.05 s, just past the three-second delay.
  seconds(0.15);
  EXPECT_TRUE(run->hud->activeSelf()) << "the display returns with the failure";
  EXPECT_EQ(run->endings, std::vector<std::string>{"fail: "}) << "the run's own reason (a crash)";
  EXPECT_EQ(glm::distance(player->transform().position(), frozenAt), 0.0f);

  // The ended run stops the clock (time scale 0), which holds the blinking where it is.
  Time::setTimeScale(0);
  MaterialPtr held = shown(ob);
  seconds(2.0);
  EXPECT_EQ(shown(ob), held);
}

// Each crash asks for its failure three seconds on; the run keeps only the first ending
// (LevelRunTest).
TEST_F(ObstaclesTest, EveryCrashAsksForAFailureThreeSecondsLater) {
  place("obstacle");
  rideIn();
  seconds(1.0);
  // The bike has to leave the trigger and enter it again for a second crash to be reported.
  rideOut();
  rideIn();
  EXPECT_EQ(countLog("player triggered False"), 2);
  // The second crash comes about 1.05 s after the first, so the failures are due near 3 s and 4.05
  // s. The three waits end at about 2.95, 3.15 and 4.25 s: before both, between them and after
  // both.
  seconds(1.9);  // just short of 3 s after the first crash
  EXPECT_TRUE(run->endings.empty());
  seconds(0.2);
  EXPECT_EQ(run->endings, std::vector<std::string>{"fail: "});
  seconds(1.1);
  EXPECT_EQ(run->endings, (std::vector<std::string>{"fail: ", "fail: "}));
}

// The Animator sits on the parent and the obstacle is its child, so with isAnimator set the crash
// has to stop the animation one level up.
TEST_F(ObstaclesTest, AnimatedObstacleFreezesItsAnimationOnTheParent) {
  GameObject& rig = make("swingRig");
  auto& anim = rig.addComponent<Animator>();
  GameObject& o = at(make("swingBar", &rig, "obstacle"), {0, 1, 0});
  auto& box = o.addComponent<BoxCollider>();
  box.size = {4, 3, 4};
  box.isTrigger = true;
  o.addComponent<MeshRenderer>().materials = {own};
  auto& ob = o.addComponent<Obstacles>();
  ob.gpm = run;
  ob.materialToRender = warning;
  ob.isAnimator = true;
  auto& slide = o.addComponent<AnimatorSlide>();
  slide.offset = {2, 0, 0};
  slide.period = 2;
  frames(2);
  seconds(0.5);
  EXPECT_GT(std::abs(o.transform().localPosition.x), 0.5f) << "the animator moves it";
  rideIn();
  glm::vec3 stoppedAt = o.transform().localPosition;
  EXPECT_TRUE(logged("player triggered True"));
  EXPECT_TRUE(logged("stop"));
  EXPECT_EQ(anim.speed, 0.0f);
  // Both the play time and the position are compared, since a stopped clock alone would not show
  // that the sliding object stands still.
  double t = anim.playTime();
  seconds(1.0);
  EXPECT_EQ(anim.playTime(), t);
  EXPECT_EQ(o.transform().localPosition, stoppedAt) << "frozen where it was";
}

TEST_F(ObstaclesTest, OtherCollidersPassThrough) {
  Obstacles& ob = place("obstacle");
  // bike() names every bike "PlayerBike", so the touch is logged under that name for the rival
  // too. The "Enemy" tag is what keeps it from crashing.
  GameObject& rival = bike({5, 0, -20}, "Enemy");
  frames(2);
  rideIn(&rival);
  EXPECT_TRUE(logged("Obstacle touched by PlayerBike"));
  EXPECT_FALSE(logged("player triggered False"));
  EXPECT_FALSE(rival.getComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(shown(ob), own);
  seconds(4.0);
  EXPECT_TRUE(run->endings.empty());
}

TEST_F(ObstaclesTest, EndMarkerHidesTheDisplayAtOnceAndCompletesThreeSecondsLater) {
  place("End");
  // Shown explicitly, so that the check after the ride sees the end marker hide it.
  run->hud->setActive(true);
  rideIn();
  EXPECT_TRUE(logged("player triggered"));
  EXPECT_FALSE(run->hud->activeSelf());
  EXPECT_TRUE(player->getComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(run->crashSounds, 0);
  seconds(2.9);
  EXPECT_TRUE(run->endings.empty());
  seconds(0.15);
  EXPECT_TRUE(run->hud->activeSelf());
  EXPECT_EQ(run->endings, std::vector<std::string>{"complete"});
}

// The obstacle still reports the crash; the run keeps the first ending (GamePlayManager's tests).
TEST_F(ObstaclesTest, CrashAfterTheEndIsReportedAfterTheCompletion) {
  place("End");
  // The rock stands 40 m beyond the end marker, so riding into one does not touch the other. It
  // has no renderer and no warning material, yet the crash is still reported.
  GameObject& o = triggerBox("rock", "obstacle", {0, 1, 40});
  auto& rock = o.addComponent<Obstacles>();
  rock.gpm = run;
  frames(2);
  rideIn();
  seconds(3.1);
  ASSERT_EQ(run->endings, std::vector<std::string>{"complete"});
  // The end marker froze the bike, so it must be made dynamic again before it can ride on into the
  // rock.
  player->getComponent<Rigidbody>()->setKinematic(false);
  player->getComponent<Rigidbody>()->teleport({0, 0, 40}, glm::quat(1, 0, 0, 0));
  frames(2);
  EXPECT_TRUE(logged("player triggered False"));
  seconds(3.5);
  EXPECT_EQ(run->endings, (std::vector<std::string>{"complete", "fail: "}));
}

}  // namespace
}  // namespace tc::test

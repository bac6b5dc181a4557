/*
 * Checks how a car with the Traffic component reacts to what enters the trigger in front of it.
 * The car helper builds a car on a looping route, and putAheadOf and sendAway teleport a vehicle
 * into that trigger and out of it again. The tests then watch two separate effects: the
 * RouteFollower's pause, which holds the car, and the wheel spinners, which stop with it but start
 * again earlier. The timed checks count from the moment a vehicle leaves the trigger, so the order
 * of teleports and waits matters.
 */
#include "game/world/Traffic.h"

#include "game/world/AutoMoveAndRotate.h"
#include "game/world/LevelWorldFixture.h"
#include "platform/packages/RouteFollower.h"

namespace tc::test {
namespace {

class TrafficTest : public LevelWorldFixture {
 protected:
  void SetUp() override {
    LevelWorldFixture::SetUp();
    ground();
    player = &bike({100, 0, 0});
  }
  /// A car tagged `tag` on a looping route that starts at the origin and runs along +z, with a
  /// trigger 6 m long in front of it and two wheels.
  Traffic& car(const std::string& tag = "Enemy", bool onRoute = true) {
    GameObject& c = make("TrafficCar", nullptr, tag);
    if (onRoute) {
      GameObject& route = make("route");
      // The first leg is 200 m long, which at speed 8 keeps the car heading along +z for the
      // length of these tests.
      for (glm::vec3 p :
           {glm::vec3(0, 0, 0), glm::vec3(0, 0, 200), glm::vec3(30, 0, 200), glm::vec3(30, 0, 0)})
        at(make("wp", &route), p);
      auto& f = c.addComponent<RouteFollower>();
      f.path = &route;
      f.speed = 8;
    }
    auto& rb = c.addComponent<Rigidbody>();
    rb.isKinematic = true;
    auto& body = c.addComponent<BoxCollider>();
    body.size = {2, 1.5f, 4};
    body.center = {0, 0.75f, 0};
    auto& trig = c.addComponent<BoxCollider>();
    trig.isTrigger = true;
    trig.size = {3, 1.5f, 6};
    // Centre 5 and length 6 make the trigger reach from 2 m to 8 m ahead of the car's origin.
    // Distances given to putAheadOf must fall in that range.
    trig.center = {0, 1.2f, 5};
    for (float z : {-1.3f, 1.3f}) at(make("wheel", &c), {0, 0.4f, z}).addComponent<AutoMoveAndRotate>();
    auto& t = c.addComponent<Traffic>();
    frames(2);
    return t;
  }
  // The point is taken from the car's pose at the time of the call, so a moving car has to be
  // placed against afresh. The two frames let the physics step report the contact before the test
  // looks at it.
  void putAheadOf(Traffic& t, GameObject& who, float metres = 5) {
    const Transform& tr = t.transform();
    glm::vec3 p = tr.position() + tr.forward() * metres;
    who.getComponent<Rigidbody>()->teleport({p.x, 0, p.z}, tr.rotation());
    frames(2);
  }
  void sendAway(GameObject& who, float x = 100) {
    who.getComponent<Rigidbody>()->teleport({x, 0, 0}, glm::quat(1, 0, 0, 0));
    frames(2);
  }
  static bool wheelsOn(Traffic& t) {
    std::vector<AutoMoveAndRotate*> w;
    t.gameObject().getComponentsInChildren<AutoMoveAndRotate>(w);
    // A car without wheels counts as not on, so a missing wheel cannot pass for a spinning one.
    // This is not the opposite of wheelsOff: with one wheel on and one off, both return false.
    bool on = true;
    for (auto* x : w) on = on && x->enabled();
    return on && !w.empty();
  }
  static bool wheelsOff(Traffic& t) {
    std::vector<AutoMoveAndRotate*> w;
    t.gameObject().getComponentsInChildren<AutoMoveAndRotate>(w);
    for (auto* x : w)
      if (x->enabled()) return false;
    return true;
  }
  GameObject* player = nullptr;
};

TEST_F(TrafficTest, PlayerInTheTriggerStopsTheCarWheelsSpinSixSecondsAfterLeavingCarStaysStopped) {
  Traffic& t = car();
  auto* f = t.gameObject().getComponent<RouteFollower>();
  seconds(1.0);
  ASSERT_GT(t.transform().position().z, 5.0f) << "the car drives its route";
  putAheadOf(t, *player);
  EXPECT_TRUE(logged("Traffic Other: Player"));
  EXPECT_TRUE(f->paused());
  EXPECT_EQ(t.otherObj, player);
  EXPECT_TRUE(wheelsOff(t));
  glm::vec3 stoppedAt = t.transform().position();
  seconds(3.0);
  EXPECT_EQ(t.transform().position(), stoppedAt);

  sendAway(*player);
  // The wait stops just short of the six seconds; the next 0.25 s brings it to 6.05 s, just past
  // them.
  seconds(5.8);
  EXPECT_TRUE(wheelsOff(t));
  seconds(0.25);
  EXPECT_TRUE(wheelsOn(t)) << "wheels spin again 6 s after the player left";
  EXPECT_EQ(t.transform().position(), stoppedAt) << "while the car itself stays where it stopped";
  EXPECT_TRUE(f->paused());
}

TEST_F(TrafficTest, CarPullsAwayAShortWhileAfterTheWheelsSpinWhenTheWayIsClear) {
  Traffic& t = car();
  auto* f = t.gameObject().getComponent<RouteFollower>();
  seconds(0.5);
  putAheadOf(t, *player);
  sendAway(*player);
  seconds(6.1);
  ASSERT_TRUE(wheelsOn(t));
  glm::vec3 stoppedAt = t.transform().position();
  EXPECT_TRUE(runUntil([&] { return !f->paused(); }, 2.0));
  seconds(1.0);
  EXPECT_GT(glm::distance(t.transform().position(), stoppedAt), 2.0f);
}

TEST_F(TrafficTest, CarStaysStoppedWhileSomethingItYieldsToIsStillInTheTrigger) {
  Traffic& t = car();
  auto* f = t.gameObject().getComponent<RouteFollower>();
  seconds(0.5);
  GameObject& other = bike({-100, 0, 0}, "Enemy");
  frames(2);
  putAheadOf(t, *player, 4);
  putAheadOf(t, other, 6);
  // At 4 m and 6 m both vehicles are inside the trigger together, so each has to be counted.
  EXPECT_EQ(t.blockers(), 2);
  sendAway(*player);
  // Eight seconds is longer than the wheel delay, so the wheels turn again while the remaining
  // vehicle still holds the car.
  seconds(8.0);
  EXPECT_TRUE(wheelsOn(t));
  EXPECT_TRUE(f->paused()) << "another vehicle is still in front";
  sendAway(other, -100);
  EXPECT_TRUE(runUntil([&] { return !f->paused(); }, 8.0));
}

TEST_F(TrafficTest, OnlyEnemyTaggedVehiclesStopAndOnlyForPlayerOrEnemy) {
  Traffic& untagged = car("Untagged");
  seconds(0.5);
  putAheadOf(untagged, *player);
  EXPECT_FALSE(untagged.gameObject().getComponent<RouteFollower>()->paused());
  EXPECT_TRUE(wheelsOn(untagged));
  EXPECT_EQ(untagged.otherObj, nullptr);
  sendAway(*player);

  Traffic& t = car();
  GameObject& prop = bike({-100, 0, 0}, "Untagged");
  frames(2);
  seconds(0.5);
  putAheadOf(t, prop);
  // The log line proves that the trigger did fire, so the car driving on is a decision about the
  // tag and not a missed contact.
  EXPECT_TRUE(logged("Traffic Other: Untagged"));
  EXPECT_FALSE(t.gameObject().getComponent<RouteFollower>()->paused());
}

TEST_F(TrafficTest, ResumeMoveWithoutAStopDoesNothing) {
  Traffic& t = car();
  // The wheels are the car's only children, hence 0 and 1. They are switched off by hand so that a
  // resumeMove that acted would show.
  for (auto* w : {t.gameObject().child(0), t.gameObject().child(1)})
    w->getComponent<AutoMoveAndRotate>()->setEnabled(false);
  t.resumeMove();
  EXPECT_TRUE(wheelsOff(t));
}

TEST_F(TrafficTest, TiltedCarStandsUprightOnTheNextFrameKeepingItsHeading) {
  // Without a route there is no RouteFollower that could account for the car's upright pose.
  Traffic& t = car("Enemy", false);
  t.transform().setLocalEulerAngles({25, 90, -15});
  frames(1);
  glm::vec3 e = t.transform().localEulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3);
  EXPECT_NEAR(e.z, 0, 1e-3);
  EXPECT_NEAR(e.y, 90, 1e-3);
}

}  // namespace
}  // namespace tc::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "platform/physics/PhysicsTestUtil.h"
#include "platform/physics/PhysicsWorld.h"

namespace tc {
namespace {

using namespace testing_physics;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A unit trigger cube at the origin; a body is slid along x by 0.1 m per step from
// x = -3.05, so a half-size-0.5 box starts to overlap at step 21 (x = -0.95) and stops at
// step 41 (x = 1.05).
constexpr float kStartX = -3.05f;
float slideX(int step) {
  return kStartX + 0.1f * static_cast<float>(step);
}

TEST(PhysicsWorldTriggers, BodyMovedThroughTriggerEntersAndExitsOnce) {
  PhysicsWorld w;
  w.addCollider({}, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(0, 0, 0), true, 99);
  const BodyId box = kinematicBox(w, at(kStartX, 0, 0), {0.5f, 0.5f, 0.5f}, false, 1);
  const auto events = runTriggers(w, 60, [&](int i) { w.setPose(box, at(slideX(i), 0, 0)); });
  EXPECT_THAT(events, ElementsAre("21+99:1", "41-99:1"));
  EXPECT_THAT(w.contactEvents(), IsEmpty());
}

TEST(PhysicsWorldTriggers, DynamicBodyFallsThroughTriggerOntoGround) {
  PhysicsWorld w;
  addGround(w, 1000);
  w.addCollider({}, ShapeDesc::box({2, 0.5f, 2}), at(0, 3, 0), true, 99);
  const BodyId ball = w.createBody(BodyDesc{at(0, 6, 0)});
  w.addCollider(ball, ShapeDesc::sphere(0.5f), Pose{}, false, 7);

  int enters = 0, exits = 0, landed = 0, left = 0;
  for (int i = 0; i < 150; ++i) {
    w.step(kDt);
    for (const PairEvent& e : w.triggerEvents()) {
      EXPECT_EQ(e.userDataA, 99u);
      EXPECT_EQ(e.userDataB, 7u);
      (e.type == PairEventType::Enter ? enters : exits)++;
    }
    for (const PairEvent& e : w.contactEvents()) {
      EXPECT_EQ(e.userDataA, 1000u);
      (e.type == PairEventType::Enter ? landed : left)++;
    }
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(landed, 1);
  EXPECT_EQ(left, 0);
  EXPECT_NEAR(w.getPose(ball).position.y, 0.5f, 0.02f);
}

TEST(PhysicsWorldTriggers, CompoundBodyGivesEventsPerColliderPair) {
  PhysicsWorld w;
  w.addCollider({}, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(0, 0, 0), true, 99);
  BodyDesc d;
  d.pose = at(kStartX, 0, 0);
  d.kinematic = true;
  const BodyId body = w.createBody(d);
  // The front part leads by 2 m: it enters and leaves 20 steps before the rear one.
  w.addCollider(body, ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false, 1);
  w.addCollider(body, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(2, 0, 0), false, 2);
  const auto events = runTriggers(w, 80, [&](int i) { w.setPose(body, at(slideX(i), 0, 0)); });
  EXPECT_THAT(events, ElementsAre("1+99:2", "21+99:1", "21-99:2", "41-99:1"));
}

TEST(PhysicsWorldTriggers, TriggerInsideTriggerStaysEnteredUntilItLeaves) {
  PhysicsWorld w;
  w.addCollider({}, ShapeDesc::box({3, 3, 3}), at(0, 0, 0), true, 99);
  // A small trigger carried by a kinematic body, sliding through the big one and resting
  // fully inside it for most of the way.
  const BodyId carrier = kinematicBox(w, at(-5, 0, 0), {0.25f, 0.25f, 0.25f}, true, 5);
  const auto events = runTriggers(w, 120, [&](int i) { w.setPose(carrier, at(-5.02f + 0.1f * i, 0, 0)); });
  // Overlap while |x| < 3.25: from x = -3.22 at step 18 until x = 3.28 at step 83.
  EXPECT_THAT(events, ElementsAre("18+99:5", "83-99:5"));
}

// A trigger carried by a moving body meets moving colliders and static triggers; the static
// world it sweeps through (ground, walls) never enters it, while a solid body still enters a
// static trigger.
TEST(PhysicsWorldTriggers, MovingTriggerIgnoresTheStaticWorld) {
  PhysicsWorld w;
  addGround(w, 1000);
  w.addCollider({}, ShapeDesc::box({0.5f, 3, 0.5f}), at(0, 0, 0), false, 98);  // a post
  w.addCollider({}, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(0, 0.5f, 4), true, 99);
  const BodyId carrier = kinematicBox(w, at(kStartX, 0.4f, 0), {0.5f, 0.5f, 0.5f}, true, 5);
  const BodyId solid = kinematicBox(w, at(kStartX, 0.6f, 4), {0.5f, 0.5f, 0.5f}, false, 6);
  const auto events = runTriggers(w, 60, [&](int i) {
    w.setPose(carrier, at(slideX(i), 0.4f, 0));
    w.setPose(solid, at(slideX(i), 0.6f, 4));
  });
  EXPECT_THAT(events, ElementsAre("21+99:6", "41-99:6"));

  // Into the static trigger, the moving trigger enters as a solid does.
  const auto crossing = runTriggers(w, 60, [&](int i) { w.setPose(carrier, at(slideX(i), 0.4f, 4)); });
  EXPECT_THAT(crossing, ::testing::Contains(::testing::HasSubstr("+99:5")));
}

// A body overlapping a trigger at rest; each way of taking one side away yields one Exit
// at the next step and nothing after.
struct RemovalCase {
  const char* name;
  std::function<void(PhysicsWorld&, ColliderId trigger, BodyId body, ColliderId solid)> act;
};

class TriggerRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(TriggerRemoval, GivesOneExitAtNextStep) {
  PhysicsWorld w;
  const ColliderId trigger = w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(0, 0, 0), true, 99);
  ColliderId solid;
  const BodyId body = kinematicBox(w, at(0.5f, 0, 0), {0.5f, 0.5f, 0.5f}, false, 1, &solid);
  w.step(kDt);
  ASSERT_THAT(describe(w.triggerEvents()), ElementsAre("+99:1"));
  GetParam().act(w, trigger, body, solid);
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()), ElementsAre("-99:1"));
  for (int i = 0; i < 5; ++i) {
    w.step(kDt);
    EXPECT_THAT(w.triggerEvents(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldTriggers, TriggerRemoval,
    ::testing::Values(RemovalCase{"RemoveSolid", [](PhysicsWorld& w, ColliderId, BodyId,
                                                    ColliderId s) { w.removeCollider(s); }},
                      RemovalCase{"RemoveTrigger", [](PhysicsWorld& w, ColliderId t, BodyId,
                                                      ColliderId) { w.removeCollider(t); }},
                      RemovalCase{"DisableSolid", [](PhysicsWorld& w, ColliderId, BodyId,
                                                     ColliderId s) { w.setColliderEnabled(s, false); }},
                      RemovalCase{"DisableTrigger", [](PhysicsWorld& w, ColliderId t, BodyId,
                                                       ColliderId) { w.setColliderEnabled(t, false); }},
                      RemovalCase{"DestroyBody", [](PhysicsWorld& w, ColliderId, BodyId b,
                                                    ColliderId) { w.destroyBody(b); }},
                      RemovalCase{"MoveTriggerAway",
                                  [](PhysicsWorld& w, ColliderId t, BodyId, ColliderId) {
                                    w.setColliderWorldPose(t, at(9, 0, 0));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsWorldTriggers, DisableAndEnableWithinOneStepChangesNothing) {
  PhysicsWorld w;
  const ColliderId trigger = w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(0, 0, 0), true, 99);
  ColliderId solid;
  kinematicBox(w, at(0.5f, 0, 0), {0.5f, 0.5f, 0.5f}, false, 1, &solid);
  w.step(kDt);
  w.setColliderEnabled(solid, false);
  w.setColliderEnabled(solid, true);
  w.setColliderEnabled(trigger, false);
  w.setColliderEnabled(trigger, true);
  w.step(kDt);
  EXPECT_THAT(w.triggerEvents(), IsEmpty());
  w.setColliderEnabled(solid, false);
  w.step(kDt);
  w.setColliderEnabled(solid, true);
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()), ElementsAre("+99:1"));
}

TEST(PhysicsWorldTriggers, StaticPairsAndPairsWithinOneBodyNeverReport) {
  PhysicsWorld w;
  addGround(w, 1000);
  w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(0, 0, 0), true, 99);  // sunk into the ground
  w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(0.5f, 0, 0), true, 98);
  BodyDesc d;
  d.pose = at(10, 3, 0);
  d.kinematic = true;
  const BodyId b = w.createBody(d);
  w.addCollider(b, ShapeDesc::box({1, 1, 1}), Pose{}, false, 1);
  w.addCollider(b, ShapeDesc::box({1, 1, 1}), Pose{}, true, 2);
  w.addCollider(b, ShapeDesc::sphere(1), at(0.5f, 0, 0), true, 3);
  for (int i = 0; i < 3; ++i) {
    w.step(kDt);
    EXPECT_THAT(w.triggerEvents(), IsEmpty());
    EXPECT_THAT(w.contactEvents(), IsEmpty());
  }
}

TEST(PhysicsWorldTriggers, EventsOfOneStepAreOrderedByColliderHandles) {
  PhysicsWorld w;
  // Created in an order unlike their positions, so nothing but the handles orders them.
  std::vector<BodyId> bodies;
  for (uint64_t u : {4, 2, 3, 1})
    bodies.push_back(kinematicBox(w, at(20.0f * u, 0, 0), {0.5f, 0.5f, 0.5f}, false, u));
  w.addCollider({}, ShapeDesc::box({5, 5, 5}), at(0, 0, 0), true, 98);
  w.addCollider({}, ShapeDesc::box({5, 5, 5}), at(0, 0, 0.5f), true, 99);
  w.step(kDt);
  for (BodyId b : bodies) w.setPose(b, at(0, 0, 0));
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()),
              ElementsAre("+4:98", "+4:99", "+2:98", "+2:99", "+3:98", "+3:99", "+1:98", "+1:99"));
  const auto& ev = w.triggerEvents();
  for (std::size_t i = 1; i < ev.size(); ++i)
    EXPECT_LT(std::tie(ev[i - 1].colliderA, ev[i - 1].colliderB), std::tie(ev[i].colliderA, ev[i].colliderB));
}

TEST(PhysicsWorldTriggers, TriggerOnDynamicBodyFollowsIt) {
  PhysicsWorld w;
  addGround(w);
  w.addCollider({}, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(5, 0.5f, 0), true, 99);
  BodyDesc d;
  d.pose = at(0, 0.5f, 0);
  d.freezeRotation = true;
  const BodyId b = w.createBody(d);
  w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false, 1);
  // Sensor 1 m ahead of the body, above the ground so it does not touch it.
  w.addCollider(b, ShapeDesc::sphere(0.2f), at(1, 0.2f, 0), true, 2);
  w.setGravity({0, 0, 0});
  w.setLinearVelocity(b, {2, 0, 0});
  int sensorEnterStep = -1, bodyEnterStep = -1;
  for (int i = 0; i < 120 && bodyEnterStep < 0; ++i) {
    w.step(kDt);
    for (const PairEvent& e : w.triggerEvents()) {
      if (e.type != PairEventType::Enter || e.userDataA != 99) continue;
      (e.userDataB == 2 ? sensorEnterStep : bodyEnterStep) = i;
    }
  }
  // The sensor's front is 0.7 m ahead of the body's: 17.5 steps at 2 m/s.
  ASSERT_GE(sensorEnterStep, 0);
  EXPECT_NEAR(bodyEnterStep - sensorEnterStep, 17.5, 1.0);
}

TEST(PhysicsWorldTriggers, MovedStaticTriggerFindsRestingBody) {
  PhysicsWorld w;
  addGround(w);
  const BodyId b = w.createBody(BodyDesc{at(0, 0.5f, 0)});
  w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false, 1);
  const ColliderId t = w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(10, 1, 0), true, 99);
  for (int i = 0; i < 200; ++i) w.step(kDt);  // long enough for the body to fall asleep
  w.setColliderWorldPose(t, at(0, 1, 0));
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()), ElementsAre("+1:99"));
  w.setColliderWorldPose(t, at(10, 1, 0));
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()), ElementsAre("-1:99"));
  // The same with a static body carrying the trigger, teleported onto the sleeping body.
  const BodyId gate = w.createBody(BodyDesc{at(20, 1, 0), 0.0f});
  w.addCollider(gate, ShapeDesc::box({0.2f, 0.2f, 0.2f}), Pose{}, false, 7);
  w.addCollider(gate, ShapeDesc::box({1, 1, 1}), Pose{}, true, 98);
  for (int i = 0; i < 5; ++i) w.step(kDt);
  w.setPose(gate, at(0, 1, 0));
  w.step(kDt);
  EXPECT_THAT(describe(w.triggerEvents()), ElementsAre("+1:98"));
}

}  // namespace
}  // namespace tc

/*
 * Runs small PhysicsWorld scenes with a fixed step of kDt and checks how bodies rest, move, freeze
 * and respond to pushes, then how handles and shapes are validated. Each scene is built afresh,
 * stepped long enough to settle or collide, and read back through poses, velocities and events.
 * Tolerances are used where the solver decides the result, exact equality where nothing may change
 * at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/PhysicsTestUtil.h"
#include "platform/physics/PhysicsWorld.h"

namespace tc {
namespace {

using namespace testing_physics;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Angle between two orientations, radians.
float angleBetween(glm::quat a, glm::quat b) {
  // The relative rotation has a vector part of length sin(angle/2) and w = cos(angle/2). Taking
  // |w| makes q and -q, which are the same orientation, give the same angle. Unlike acos(w), atan2
  // stays accurate near zero, which the 1e-4 limit on frozen bodies needs.
  const glm::quat d = glm::conjugate(a) * b;
  return 2.0f * std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::abs(d.w));
}

// Corners come three per triangle without indices. Their order sets the facing: for the first
// triangle (0, 0, 40) x (40, 0, 40) points to +y. The shared edge runs along x = z.
std::vector<glm::vec3> groundMesh() {
  // Two triangles covering a 40 m square at y = 0, facing up.
  return {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {-20, 0, -20}, {20, 0, 20}, {20, 0, -20}};
}

TEST(PhysicsWorldBodies, ShapesRestOnGroundWithoutSinkingOrFlickering) {
  struct Case {
    const char* name;
    ShapeDesc shape;
    glm::quat rotation;
    float restY;  // centre height at rest
  };
  const glm::quat upright(1, 0, 0, 0);
  // Turns the capsule's long axis from y to x, so it rests at its radius, 0.4, rather than at half
  // its height.
  const glm::quat lying = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  const Case shapes[] = {{"box", ShapeDesc::box({0.5f, 0.5f, 0.5f}), upright, 0.5f},
                         {"sphere", ShapeDesc::sphere(0.5f), upright, 0.5f},
                         {"capsule", ShapeDesc::capsule(0.4f, 1.6f), lying, 0.4f}};
  for (bool mesh : {false, true}) {
    for (const Case& c : shapes) {
      SCOPED_TRACE(std::string(c.name) + (mesh ? " on mesh" : " on box"));
      PhysicsWorld w;
      if (mesh) {
        w.addCollider({}, ShapeDesc::mesh(groundMesh()), Pose{}, false, 1000);
      } else {
        addGround(w, 1000);
      }
      // Away from the seam of the mesh's two triangles: round shapes that land right on a
      // seam still get a small sideways push.
      const BodyId body = w.createBody(BodyDesc{Pose{{3, 2, -2}, c.rotation}});
      w.addCollider(body, c.shape, Pose{}, false, 1);
      int enters = 0, exits = 0;
      for (int i = 0; i < 200; ++i) {
        w.step(kDt);
        // The conditional picks which counter to increment. A contact that is lost and regained
        // while settling would show up as extra enters and exits, even if the height stayed right.
        for (const PairEvent& e : w.contactEvents()) (e.type == PairEventType::Enter ? enters : exits)++;
        // The first two seconds are left for falling and settling; after that every step is
        // checked, so a brief dip counts as well as a wrong end height.
        if (i > 100) {
          ASSERT_NEAR(w.getPose(body).position.y, c.restY, 0.01f) << "step " << i;
        }
      }
      EXPECT_EQ(enters, 1);
      EXPECT_EQ(exits, 0);
      // Landing flat must not spin it round, as one contact point at a time would; the
      // capsule may roll a centimetre or so.
      EXPECT_LT(angleBetween(w.getPose(body).rotation, c.rotation), 0.05f);
    }
  }
}

TEST(PhysicsWorldBodies, KinematicBodyStaysPutUnderGravityAndLoad) {
  PhysicsWorld w;
  const Pose start = at(0, 3, 0);
  const BodyId k = kinematicBox(w, start, {1, 0.25f, 1}, false, 1);
  const BodyId load = w.createBody(BodyDesc{at(0, 4, 0)});
  w.addCollider(load, ShapeDesc::sphere(0.5f), Pose{}, false, 2);
  for (int i = 0; i < 150; ++i) w.step(kDt);
  // Exact comparison: neither gravity nor the ball's weight may shift a kinematic body by even a
  // rounding error.
  EXPECT_EQ(w.getPose(k).position, start.position);
  EXPECT_EQ(w.getPose(k).rotation, start.rotation);
  // The slab's top is at 3 + 0.25 = 3.25, and the ball's radius adds 0.5.
  EXPECT_NEAR(w.getPose(load).position.y, 3.75f, 0.02f);  // rests on it
}

TEST(PhysicsWorldBodies, SwitchingKinematicStopsAndReleasesBody) {
  PhysicsWorld w;
  addGround(w);
  const BodyId b = w.createBody(BodyDesc{at(0, 10, 0)});
  w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false, 1);
  // 0.4 s of falling from y = 10 gives the body speed to lose while it is still far above the
  // ground.
  for (int i = 0; i < 20; ++i) w.step(kDt);
  w.setKinematic(b, true);
  EXPECT_TRUE(w.isKinematic(b));
  EXPECT_EQ(w.getLinearVelocity(b), glm::vec3(0.0f));
  const glm::vec3 frozen = w.getPose(b).position;
  for (int i = 0; i < 50; ++i) w.step(kDt);
  EXPECT_EQ(w.getPose(b).position, frozen);

  w.setKinematic(b, false);
  EXPECT_FALSE(w.isKinematic(b));
  // Reaching the ground shows that the released body takes part in the simulation again after
  // standing still for 50 steps.
  for (int i = 0; i < 150; ++i) w.step(kDt);
  EXPECT_NEAR(w.getPose(b).position.y, 0.5f, 0.02f);
}

TEST(PhysicsWorldBodies, FrozenRotationKeepsOrientationWhenLandingOnAnEdge) {
  const glm::quat tilted = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
  // The free run is the control: it proves that this landing and spin do turn a body, so the
  // frozen run cannot pass merely because nothing acted on it.
  for (bool freeze : {true, false}) {
    SCOPED_TRACE(freeze ? "frozen" : "free");
    PhysicsWorld w;
    addGround(w);
    BodyDesc d;
    d.pose = Pose{{0, 2, 0}, tilted};
    d.freezeRotation = freeze;
    const BodyId b = w.createBody(d);
    w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false, 1);
    // Set on the frozen body too, where it must have no effect: its angular velocity is expected
    // to read exactly zero afterwards.
    w.setAngularVelocity(b, {0, 3, 0});
    for (int i = 0; i < 100; ++i) w.step(kDt);
    const float turned = angleBetween(w.getPose(b).rotation, tilted);
    if (freeze) {
      EXPECT_LT(turned, 1e-4f);
      EXPECT_EQ(w.getAngularVelocity(b), glm::vec3(0.0f));
    } else {
      EXPECT_GT(turned, 0.3f);
    }
  }
}

TEST(PhysicsWorldBodies, ImpulseAndForceChangeVelocityByMomentum) {
  PhysicsWorld w;
  w.setGravity({0, 0, 0});
  BodyDesc d;
  d.mass = 2.0f;
  const BodyId b = w.createBody(d);
  w.addCollider(b, ShapeDesc::sphere(0.5f), Pose{}, false, 1);
  w.applyCentralImpulse(b, {4, 0, 0});
  // Read before any step, so an impulse must act at once: 4 / 2 kg = 2 m/s.
  EXPECT_NEAR(w.getLinearVelocity(b).x, 2.0f, 1e-5f);
  w.applyCentralForce(b, {0, 100, 0});  // one step: dv = F dt / m = 1 m/s
  // Two steps after one force call: 100 * 0.02 / 2 = 1 m/s from the first, and nothing from the
  // second. A force that was not cleared would give 2 m/s.
  w.step(kDt);
  w.step(kDt);
  EXPECT_NEAR(w.getLinearVelocity(b).y, 1.0f, 1e-4f);
  EXPECT_NEAR(w.getPose(b).position.x, 2.0f * 2 * kDt, 1e-4f);
}

TEST(PhysicsWorldBodies, KinematicMovePushesWithItsVelocity) {
  PhysicsWorld w;
  w.setGravity({0, 0, 0});
  const BodyId pusher = kinematicBox(w, at(0, 0, 0), {0.5f, 0.5f, 0.5f}, false, 1);
  // The gap between the surfaces is 1.6 - 0.5 - 0.5 = 0.6 m, which the pusher covers in 15 of its
  // 20 steps, leaving the last few to push.
  const BodyId ball = w.createBody(BodyDesc{at(1.6f, 0, 0)});
  w.addCollider(ball, ShapeDesc::sphere(0.5f), Pose{}, false, 2);
  for (int i = 1; i <= 20; ++i) {
    w.moveKinematic(pusher, at(0.04f * i, 0, 0));  // 2 m/s
    w.step(kDt);
  }
  // The velocity is never set directly; it follows from the move of 0.04 m in 0.02 s.
  EXPECT_NEAR(w.getLinearVelocity(pusher).x, 2.0f, 1e-3f);
  EXPECT_GT(w.getLinearVelocity(ball).x, 1.0f);
}

TEST(PhysicsWorldBodies, SameInputsGiveIdenticalResults) {
  auto run = [](std::vector<Pose>& poses, std::vector<std::string>& events) {
    PhysicsWorld w;
    addGround(w);
    w.addCollider({}, ShapeDesc::box({3, 1, 3}), at(0, 1, 0), true, 99);
    std::vector<BodyId> bodies;
    for (int i = 0; i < 12; ++i) {
      BodyDesc d;
      // Bodies are stacked 1.1 m apart with small sideways offsets and tilts, so they topple onto
      // each other and any difference in solving order would spread.
      d.pose = Pose{{0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)},
                    glm::angleAxis(0.1f * i, glm::vec3(1, 0, 0))};
      const BodyId b = w.createBody(d);
      const ShapeDesc shapes[] = {ShapeDesc::box({0.5f, 0.4f, 0.3f}), ShapeDesc::sphere(0.4f),
                                  ShapeDesc::capsule(0.3f, 1.2f)};
      w.addCollider(b, shapes[i % 3], Pose{}, false, static_cast<uint64_t>(i));
      bodies.push_back(b);
    }
    for (int s = 0; s < 300; ++s) {
      w.step(kDt);
      // The step number is part of each string, so an event that comes a step late also counts as
      // a difference.
      for (auto& e : describe(w.triggerEvents())) events.push_back(std::to_string(s) + e);
      for (auto& e : describe(w.contactEvents())) events.push_back(std::to_string(s) + e);
    }
    for (BodyId b : bodies) poses.push_back(w.getPose(b));
  };
  std::vector<Pose> p1, p2;
  std::vector<std::string> e1, e2;
  run(p1, e1);
  run(p2, e2);
  // Must stop the test on a mismatch, because memcmp below reads p1's size from both arrays.
  ASSERT_EQ(p1.size(), p2.size());
  // Compares bits, not values within a tolerance: the smallest rounding difference fails.
  EXPECT_EQ(std::memcmp(p1.data(), p2.data(), p1.size() * sizeof(Pose)), 0);
  EXPECT_EQ(e1, e2);
  // Two empty lists would be equal too, so this makes sure events were really compared.
  EXPECT_FALSE(e1.empty());
}

TEST(PhysicsWorldBodies, StaleHandlesAreIgnored) {
  PhysicsWorld w;
  const BodyId old = w.createBody(BodyDesc{at(1, 2, 3)});
  const ColliderId oldCollider = w.addCollider(old, ShapeDesc::sphere(1), Pose{}, false, 1);
  w.destroyBody(old);
  const BodyId reused = w.createBody(BodyDesc{at(4, 5, 6)});
  // The rest depends on the slot being reused: only then could a stale handle reach the new body
  // by its index alone.
  ASSERT_EQ(reused.index, old.index);
  EXPECT_FALSE(w.isValid(old));
  EXPECT_FALSE(w.isValid(oldCollider));
  EXPECT_TRUE(w.isValid(reused));
  // Each call through a stale handle must leave the body now in that slot untouched, which the
  // pose of reused confirms below.
  w.setPose(old, at(9, 9, 9));
  w.destroyBody(old);
  w.removeCollider(oldCollider);
  EXPECT_EQ(w.getPose(reused).position, glm::vec3(4, 5, 6));
  // Reading through a stale handle gives a position of zero, not that of the slot's new body.
  EXPECT_EQ(w.getPose(old).position, glm::vec3(0.0f));
  EXPECT_FALSE(w.addCollider(old, ShapeDesc::sphere(1), Pose{}, false, 1));
  EXPECT_FALSE(w.colliderBody(oldCollider));
}

TEST(PhysicsWorldBodies, InvalidCollidersAreRefused) {
  PhysicsWorld w;
  const BodyId dynamic = w.createBody(BodyDesc{});
  BodyDesc staticDesc;
  staticDesc.mass = 0;
  const BodyId fixed = w.createBody(staticDesc);
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    BodyId body;
    ShapeDesc shape;
    bool accepted;
  };
  // An empty body handle attaches the shape to the static world. Meshes are accepted there and on
  // a body of mass 0, but not on a dynamic one. The out-of-range case uses index 3 with three
  // vertices, whose last valid index is 2.
  const Case cases[] = {
      {"flat box", {}, ShapeDesc::box({1, 0, 1}), false},
      {"NaN box", {}, ShapeDesc::box({1, nan, 1}), false},
      {"zero sphere", {}, ShapeDesc::sphere(0), false},
      {"negative capsule", {}, ShapeDesc::capsule(-1, 2), false},
      {"short capsule is a sphere", {}, ShapeDesc::capsule(1, 0.5f), true},
      {"empty mesh", {}, ShapeDesc::mesh({}), false},
      {"mesh of two corners", {}, ShapeDesc::mesh({{0, 0, 0}, {1, 0, 0}}), false},
      {"index out of range", {}, ShapeDesc::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}), false},
      {"mesh on dynamic body", dynamic, ShapeDesc::mesh(groundMesh()), false},
      {"mesh on static body", fixed, ShapeDesc::mesh(groundMesh()), true},
      {"indexed mesh", {}, ShapeDesc::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<bool>(w.addCollider(c.body, c.shape, Pose{}, false, 1)), c.accepted);
  }
  w.step(kDt);  // the accepted ones live in the world happily
}

}  // namespace
}  // namespace tc

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/physics/PhysicsTestUtil.h"
#include "platform/physics/PhysicsWorld.h"

namespace tc {
namespace {

using namespace testing_physics;

// Ground (top at y = 0), a trigger slab over it, and a dynamic ball resting at x = 5.
struct RayWorld : ::testing::Test {
  // Must stay the first member: the ones below are initialised by calls on it, in the order they
  // are declared.
  PhysicsWorld w;
  ColliderId ground = addGround(w, 1000);
  ColliderId trigger = w.addCollider({}, ShapeDesc::box({20, 0.5f, 20}), at(0, 2, 0), true, 99);
  BodyId ball = w.createBody(BodyDesc{at(5, 0.5f, 0)});
  ColliderId ballCollider = w.addCollider(ball, ShapeDesc::sphere(0.5f), Pose{}, false, 7);
};

TEST_F(RayWorld, HitsGroundThroughTrigger) {
  const auto hit = w.raycast({0, 10, 0}, {0, -10, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->userData, 1000u);
  EXPECT_EQ(hit->collider, ground);
  EXPECT_FALSE(hit->body);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
  // From y = 10 to y = -10 the ray covers 20 m and meets the ground after 10, hence 0.5.
  EXPECT_NEAR(hit->fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-5f);
}

TEST_F(RayWorld, MaskAndIgnoredBodySelectWhatIsHit) {
  const glm::vec3 from{5, 10, 0}, to{5, -10, 0};
  struct Case {
    const char* name;
    uint32_t mask;
    bool ignoreBall;
    uint64_t expected;  // 0 = no hit
  };
  // Going down at x = 5, the ray passes the slab, then the ball's top at y = 1, then the ground at
  // 0. Leaving out the ball uncovers the ground, unless the mask excludes that as well.
  const Case cases[] = {
      {"all", RayMask::All, false, 7},
      {"static only", RayMask::Static, false, 1000},
      {"bodies only", RayMask::Bodies, false, 7},
      {"ball ignored", RayMask::All, true, 1000},
      {"bodies, ball ignored", RayMask::Bodies, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = w.raycast(from, to, c.mask, c.ignoreBall ? ball : BodyId{});
    // Zero can stand for a miss because no collider in this scene carries it.
    EXPECT_EQ(hit ? hit->userData : 0u, c.expected);
  }
  const auto hit = w.raycast(from, to);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, ball);
  EXPECT_NEAR(hit->point.y, 1.0f, 1e-4f);
}

TEST_F(RayWorld, DisabledColliderIsNotHit) {
  w.setColliderEnabled(ground, false);
  // With the ground off, only the trigger slab lies on this path, and rays pass through it.
  EXPECT_FALSE(w.raycast({0, 10, 0}, {0, -10, 0}));
  w.setColliderEnabled(ground, true);
  EXPECT_TRUE(w.raycast({0, 10, 0}, {0, -10, 0}));
}

TEST_F(RayWorld, SeesBodiesWhereTheStepLeftThem) {
  w.setGravity({0, 0, 0});
  w.setPose(ball, at(5, 3, 0));
  w.setLinearVelocity(ball, {10, 0, 0});
  for (int i = 0; i < 10; ++i) w.step(kDt);  // 2 m further on, well clear of its old place
  // If the ray still saw the ball at x = 5, it would miss it and report the ground, 1000.
  const auto hit = w.raycast({7, 10, 0}, {7, -10, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->userData, 7u);
}

TEST_F(RayWorld, HitNamesTheChildOfACompound) {
  BodyDesc d;
  d.pose = at(-5, 3, 0);
  d.kinematic = true;
  const BodyId b = w.createBody(d);
  w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(-1, 0, 0), false, 11);
  w.addCollider(b, ShapeDesc::box({0.5f, 0.5f, 0.5f}), at(1, 0, 0), false, 12);
  // Its top, at y = 5, lies above the children's at 3.5, so both rays meet it first and must go
  // on.
  w.addCollider(b, ShapeDesc::box({2, 2, 2}), Pose{}, true, 13);  // ignored: a trigger
  const auto left = w.raycast({-6, 10, 0}, {-6, -10, 0});
  const auto right = w.raycast({-4, 10, 0}, {-4, -10, 0});
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->userData, 11u);
  EXPECT_EQ(right->userData, 12u);
  EXPECT_EQ(right->body, b);
}

TEST_F(RayWorld, HitsMeshAndZeroLengthRayHitsNothing) {
  // The old ground's top at y = 0 would hide the mesh, which lies at y = -1.
  w.removeCollider(ground);
  w.addCollider({}, ShapeDesc::mesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}}), at(0, -1, 0), false, 55);
  const auto hit = w.raycast({-5, 5, 0}, {-5, -5, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->userData, 55u);
  EXPECT_NEAR(hit->point.y, -1.0f, 1e-4f);
  // The point lies on the mesh itself, so even touching a surface is no hit without a length.
  EXPECT_FALSE(w.raycast({-5, -1, 0}, {-5, -1, 0}));
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

using namespace testing_physics;

/// What a ray found, comparable across the two ways of finding it.
std::string seen(const std::optional<RaycastHit>& h) {
  if (!h) return "miss";
  char s[96];
  std::snprintf(s, sizeof s, "%llu at %.4f %.4f %.4f", static_cast<unsigned long long>(h->userData),
                h->point.x, h->point.y, h->point.z);
  return s;
}

// Rays at static scenery alone go by the scenery's own grid; with nothing but scenery in the world
// they must find exactly what the broadphase finds, while the scenery is added, moved, switched off
// and removed between rays.
TEST(StaticSceneryRays, FindWhatTheBroadphaseFindsAsTheSceneryChanges) {
  PhysicsWorld w;
  addGround(w, 1);
  const ColliderId ramp = w.addCollider(
      {}, ShapeDesc::mesh({{-4, 0, 0}, {4, 0, 0}, {-4, 2, 8}, {4, 0, 0}, {4, 2, 8}, {-4, 2, 8}}),
      at(10, 0, 10), false, 2);
  const ColliderId crate = w.addCollider({}, ShapeDesc::box({1.5f, 0.5f, 1.5f}), at(-6, 0.5f, -6), false, 3);
  const BodyId gate = w.createBody(BodyDesc{at(20, 1, -20), 0.0f});
  w.addCollider(gate, ShapeDesc::box({2, 1, 0.2f}), Pose{}, false, 4);
  w.addCollider({}, ShapeDesc::box({1, 1, 1}), at(0, 1, 0), true, 5);  // a trigger: never hit

  auto compare = [&](const char* state) {
    SCOPED_TRACE(state);
    for (float x = -30; x <= 30; x += 2.5f)
      for (float z = -30; z <= 30; z += 2.5f) {
        const glm::vec3 from{x, 5, z}, to{x + 0.3f, -2, z - 0.2f};
        ASSERT_EQ(seen(w.raycast(from, to, RayMask::Static)), seen(w.raycast(from, to, RayMask::All)))
            << x << ", " << z;
      }
    // Long rays across the level (more cells than the grid takes) and one starting inside the crate.
    for (auto [from, to] : {std::pair{glm::vec3(-40, 0.5f, -6), glm::vec3(40, 0.5f, -6)},
                            std::pair{glm::vec3(-40, 3, -40), glm::vec3(40, -1, 40)},
                            std::pair{glm::vec3(-6, 0.5f, -6), glm::vec3(-6, -3, -6)}})
      EXPECT_EQ(seen(w.raycast(from, to, RayMask::Static)), seen(w.raycast(from, to, RayMask::All)));
  };
  compare("as built");
  w.step(kDt);
  w.setColliderWorldPose(crate, at(12, 1.2f, 14));  // onto the ramp
  w.setPose(gate, at(-15, 1, 15));
  compare("crate and gate moved");
  w.setColliderEnabled(ramp, false);
  const ColliderId late = w.addCollider({}, ShapeDesc::box({3, 0.25f, 3}), at(-20, 0.25f, -20), false, 6);
  compare("ramp off, a slab added");
  w.removeCollider(late);
  w.setColliderEnabled(ramp, true);
  w.step(kDt);
  compare("slab gone, ramp back");
}

}  // namespace
}  // namespace tc

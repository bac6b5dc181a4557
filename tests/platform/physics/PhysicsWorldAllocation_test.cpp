// Counts heap allocations of this test executable (operator new and Bullet's allocator)
// to check that stepping a settled world allocates nothing.
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsTestUtil.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/CountingAllocator.h"

namespace tc {
namespace {

using namespace testing_physics;

TEST(PhysicsWorldAllocation, SteadyStepsDoNotAllocate) {
  // Bullet's allocator defaults to malloc/free too, so blocks from before the switch free fine.
  btAlignedAllocSetCustom(countedMalloc, countedFree);
  {
    PhysicsWorld w;
    addGround(w);
    w.addCollider({}, ShapeDesc::box({4, 2, 4}), at(0, 2, 0), true, 99);
    std::vector<BodyId> bodies;
    for (int i = 0; i < 12; ++i) {
      const BodyId b = w.createBody(BodyDesc{at(-3.0f + (i % 4) * 2.0f, 0.5f + 1.2f * (i / 4), 0)});
      w.addCollider(b, i % 2 ? ShapeDesc::sphere(0.5f) : ShapeDesc::box({0.5f, 0.5f, 0.5f}), Pose{}, false,
                    i);
      w.addCollider(b, ShapeDesc::sphere(0.3f), at(0, 0.5f, 0), true, 100 + i);
      bodies.push_back(b);
    }
    // Kept moving inside the trigger so that every step does real work.
    const BodyId shuttle = kinematicBox(w, at(0, 1, 2), {0.5f, 0.5f, 0.5f}, false, 50);
    int hits = 0;
    auto stepOnce = [&](int i) {
      w.moveKinematic(shuttle, at(2.0f * std::sin(0.05f * i), 1, 2));
      w.applyCentralForce(bodies[i % bodies.size()], {0, 1, 0});
      w.step(kDt);
      hits += w.raycast({0, 10, 0}, {0, -10, 0}) ? 1 : 0;
    };
    for (int i = 0; i < 300; ++i) stepOnce(i);
    long during = 0;
    {
      AllocationCount count;
      for (int i = 300; i < 400; ++i) stepOnce(i);
      during = count.sinceStart();
    }
    EXPECT_EQ(during, 0);
    EXPECT_EQ(hits, 400);
  }
  btAlignedAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace tc

// Counts heap allocations of this test executable (operator new) to check that the vehicles'
// fixed steps allocate nothing once the race is under way.
#include "PackagesTestScene.h"
#include "platform/physics/PhysicsSystem.h"
#include "support/CountingAllocator.h"

namespace tc::test {
namespace {

class PackagesAllocationTest : public PackagesScene {};

TEST_F(PackagesAllocationTest, RidingAndRacingStepsAllocateNothingAfterTheStart) {
  GameObject& line = path(oval());
  std::vector<CarController*> rivals;
  for (int i = 0; i < 4; ++i) {
    GameObject& o = vehicle("rival" + std::to_string(i), {i % 2 ? 3.0f : -3.0f, 0, -160.0f - 6.0f * i});
    auto& c = o.addComponent<CarController>();
    c.path = &line;
    c.skill = 0.5f + 0.1f * i;
    c.canBeControlled = true;
    rivals.push_back(&c);
  }
  BikeController& b = bike({0, 0, -150});
  b.setControls(1, 0.3f);
  seconds(2);  // everything registered, lines built, riders under way

  PhysicsSystem* physics = engine->service<PhysicsSystem>();
  ASSERT_NE(physics, nullptr);
  long during = 0;
  for (int i = 0; i < 500; ++i) {
    b.setControls(1, i % 100 < 50 ? 0.4f : -0.4f);
    {
      AllocationCount count;
      b.fixedUpdate();
      for (CarController* c : rivals) c->fixedUpdate();
      during += count.sinceStart();
    }
    physics->fixedStep();
  }
  EXPECT_EQ(during, 0);
  EXPECT_GT(rivals[0]->speed(), 10.0f) << "they really rode";
  EXPECT_GT(b.speed(), 10.0f);
}

}  // namespace
}  // namespace tc::test

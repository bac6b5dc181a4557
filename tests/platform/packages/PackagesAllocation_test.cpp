// Counts heap allocations of this test executable (operator new) to check that the vehicles'
// fixed steps allocate nothing once the race is under way.
#include <atomic>
#include <cstdlib>
#include <new>

#include "PackagesTestScene.h"
#include "platform/physics/PhysicsSystem.h"

namespace {
std::atomic<long> gAllocations{0};
std::atomic<bool> gCounting{false};

// Out of line, so that the compiler does not pair it with operator new and warn.
[[gnu::noinline]] void release(void* p) {
  std::free(p);
}
}  // namespace

void* operator new(size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, size_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t) noexcept {
  release(p);
}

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
    gAllocations = 0;
    gCounting = true;
    b.fixedUpdate();
    for (CarController* c : rivals) c->fixedUpdate();
    gCounting = false;
    during += gAllocations;
    physics->fixedStep();
  }
  EXPECT_EQ(during, 0);
  EXPECT_GT(rivals[0]->speed(), 10.0f) << "they really rode";
  EXPECT_GT(b.speed(), 10.0f);
}

}  // namespace
}  // namespace tc::test

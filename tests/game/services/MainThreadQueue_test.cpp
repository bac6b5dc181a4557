#include "game/services/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/core/Engine.h"

namespace tc {

namespace {
struct Counter : Component {
  int hits = 0;
};
}  // namespace

/// Work posted for an owner runs with it while it lives and is dropped once the engine destroyed
/// it or it was deleted, whichever thread posted it.
TEST(MainThreadQueueTest, PostedWorkOfADeadOwnerIsDropped) {
  MainThreadQueue::clear();
  Engine engine(EngineConfig{""});
  Scene& scene = engine.activateScene(std::make_unique<Scene>("T"));
  Counter& kept = scene.createObject("kept").addComponent<Counter>();
  GameObject& doomed = scene.createObject("doomed");
  Ref<Counter> doomedCounter = &doomed.addComponent<Counter>();
  auto loose = std::make_unique<GameObject>("loose");
  Ref<Counter> looseCounter = &loose->addComponent<Counter>();
  const Ref<Counter> keptRef = &kept;

  std::thread network([&] {
    for (const Ref<Counter>& r : {keptRef, doomedCounter, looseCounter})
      MainThreadQueue::post(r, [](Counter& c) { ++c.hits; });
  });
  network.join();
  engine.destroy(doomed);
  engine.runFrame(1.0 / 60);
  loose.reset();
  MainThreadQueue::drain();
  EXPECT_EQ(kept.hits, 1);
  EXPECT_EQ(doomedCounter.get(), nullptr);
  EXPECT_EQ(looseCounter.get(), nullptr);
  EXPECT_TRUE(MainThreadQueue::empty());
}

}  // namespace tc

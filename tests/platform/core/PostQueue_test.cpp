#include "platform/core/PostQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
TEST(PostQueueTest, PostedWorkOfADeadOwnerIsDropped) {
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
      engine.posts().post(r, [](Counter& c) { ++c.hits; });
  });
  network.join();
  engine.destroy(doomed);
  loose.reset();
  engine.runFrame(1.0 / 60);  // the destroy applies at the end of this frame, after the drain
  EXPECT_EQ(kept.hits, 1);
  EXPECT_EQ(doomedCounter.get(), nullptr);
  EXPECT_EQ(looseCounter.get(), nullptr);
  EXPECT_TRUE(engine.posts().empty());
}

/// A drain runs the work posted before it in order, then the late work in order; what the work
/// posts waits for the next drain, except late work posted by the first part.
TEST(PostQueueTest, DrainRunsPostedWorkThenLateWorkEachInPostingOrder) {
  PostQueue q;
  std::string ran;
  q.postLate([&] { ran += "L1 "; });
  q.post([&] {
    ran += "P1 ";
    q.post([&] { ran += "P3 "; });
    q.postLate([&] { ran += "L2 "; });
  });
  q.post([&] { ran += "P2 "; });
  q.drain();
  EXPECT_EQ(ran, "P1 P2 L1 L2 ");
  q.postLate([&] { q.post([&] { ran += "P4 "; }); });
  q.drain();
  EXPECT_EQ(ran, "P1 P2 L1 L2 P3 ");
  q.drain();
  EXPECT_EQ(ran, "P1 P2 L1 L2 P3 P4 ");
  EXPECT_TRUE(q.empty());
}

/// The engine drains after the frame's clocks have moved on: between the FrameStart and Input
/// hooks, before any component's update.
TEST(PostQueueTest, TheEngineDrainsBetweenFrameStartAndInput) {
  Engine engine(EngineConfig{""});
  engine.activateScene(std::make_unique<Scene>("T"));
  std::string ran;
  engine.addHook(FramePhase::FrameStart, [&] { ran += "start "; });
  engine.addHook(FramePhase::Input, [&] { ran += "input "; });
  int64_t postedRanIn = -1;
  engine.posts().post([&] {
    ran += "posted ";
    postedRanIn = engine.frame();
  });
  engine.runFrame(1.0 / 60);
  EXPECT_EQ(ran, "start posted input ");
  EXPECT_EQ(postedRanIn, 0);
}

}  // namespace tc

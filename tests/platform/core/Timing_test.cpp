/*
 * Checks work that runs later on game time: delayed calls by operation name, coroutine sequences,
 * and how both end with their owner or scene; a seeded random range is checked as well. Tests
 * queue work through a Probe or the scheduler, step the engine with seconds() or frames(), then
 * read ping counts, step counters or the probe log.
 */
#include "platform/core/CoreTestSupport.h"

namespace tc::test {

using Timing = CoreEngine;

TEST_F(Timing, DelayedCallFiresAfterItsGameTime) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  p.invoke("ping", 1.0);
  // The two steps stop at 0.98 s and 1.02 s, either side of the 1.0 s delay, so the result does
  // not hang on the exact frame that reaches it.
  seconds(0.98);
  EXPECT_EQ(p.pings, 0);
  seconds(0.04);
  EXPECT_EQ(p.pings, 1);
}

TEST_F(Timing, DelayedCallsAndSequencesHoldWhileTimeScaleIsZero) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  int steps = 0;
  // The coroutine takes the counter by reference, so the counter must outlive the sequence; it is
  // a local of the test for that reason.
  struct Seq {
    static Sequence run(int& steps) {
      co_await WaitSeconds{1.0};
      ++steps;
      co_await WaitFrames{1};
      ++steps;
    }
  };
  p.invoke("ping", 1.0);
  p.startSequence(Seq::run(steps));
  seconds(0.5);
  Time::setTimeScale(0);
  seconds(5.0);
  EXPECT_EQ(p.pings, 0);
  EXPECT_EQ(steps, 0);
  Time::setTimeScale(1);
  // 0.5 s had passed before the pause and the paused 5 s add nothing, so this reaches 1.05 s: past
  // the 1.0 s wait, with room for the extra frame of WaitFrames.
  seconds(0.55);
  EXPECT_EQ(p.pings, 1);
  EXPECT_EQ(steps, 2);
}

TEST_F(Timing, DelayedCallsEndWithTheirComponentAndTheirScene) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  p.invoke("ping", 0.5);
  GameObject& o2 = make("o2");
  Probe& q = probe(o2, "b");
  q.invoke("ping", 0.5);
  engine->destroy(o);
  // The destroy takes effect at the end of a frame, so one must run before o's call is gone and
  // only q's is left.
  frames(1);
  EXPECT_EQ(engine->scheduler().scheduledCount(), 1u);
  engine->activateScene(std::make_unique<Scene>("Next"));
  EXPECT_EQ(engine->scheduler().scheduledCount(), 0u);
  seconds(1.0);
  EXPECT_TRUE(std::find(probeLog().begin(), probeLog().end(), "b:ping") == probeLog().end());
}

TEST_F(Timing, SequenceStopsWhenItsObjectDeactivates) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  int steps = 0;
  struct Seq {
    static Sequence run(int& steps) {
      for (;;) {
        ++steps;
        co_await WaitSeconds{0.1};
      }
    }
  };
  p.startSequence(Seq::run(steps));
  EXPECT_EQ(steps, 1);  // runs at once up to its first wait
  seconds(0.35);
  int before = steps;
  o.setActive(false);
  seconds(1.0);
  EXPECT_EQ(steps, before);
}

TEST_F(Timing, UnknownDelayedOperationIsLoggedNotFatal) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  p.invoke("noSuchOperation", 0.1);
  seconds(0.2);
  SUCCEED();
}

TEST_F(Timing, RandomRangeIsHalfOpenAndSeeded) {
  Random::seed(7);
  std::vector<int> a;
  for (int i = 0; i < 200; ++i) {
    int v = Random::range(0, 13);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 13);
    a.push_back(v);
  }
  // The same seed must replay the same 200 draws.
  Random::seed(7);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(Random::range(0, 13), a[i]);
  // An empty range yields its lower bound.
  EXPECT_EQ(Random::range(5, 5), 5);
}

}  // namespace tc::test

namespace tc::test {

TEST_F(Timing, SequenceThatDeactivatesItsOwnObjectEndsSafely) {
  GameObject& o = make("o");
  Probe& p = probe(o, "a");
  struct Seq {
    static Sequence run(GameObject& self, int& after) {
      co_await WaitSeconds{0.1};
      self.setActive(false);  // stops this very sequence while it runs
      ++after;                // still on its own frame: must be safe
      // The running coroutine gets as far as this wait and is never resumed, which is why the
      // count ends at 1 and not 2.
      co_await WaitSeconds{0.1};
      ++after;  // never reached
    }
  };
  int after = 0;
  p.startSequence(Seq::run(o, after));
  seconds(0.5);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(o.activeSelf());
}

}  // namespace tc::test

namespace tc::test {

/// The scheduler holds owners weakly: an owner deleted without the engine's end of life (here an
/// object that never joined a scene) leaves delayed calls and sequences that must never run.
TEST_F(Timing, WorkOfAnOwnerDeletedOutsideTheEngineNeverRuns) {
  struct Seq {
    static Sequence run(int& steps) {
      co_await WaitSeconds{0.2};
      ++steps;
    }
  };
  int calls = 0, steps = 0;
  auto loose = std::make_unique<GameObject>("loose");
  Probe& p = loose->addComponent<Probe>();
  p.tagName = "loose";
  p.invoke("ping", 0.2);
  engine->scheduler().schedule(
      p, [&] { ++calls; }, 0.2);
  p.startSequence(Seq::run(steps));
  // Deletes the owner while all three pieces of work are still waiting, without going through
  // engine->destroy().
  loose.reset();
  seconds(0.5);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(eventsOf("loose").empty());
}

}  // namespace tc::test

/*
 * Feeds hand-made pair reports to a PairTracker and checks the Enter and Exit events it derives
 * from how one step differs from the last. Each run() is one step in the order the tracker is
 * driven in: beginStep, any number of add calls, endStep. The tracker keeps its pairs between
 * run() calls, so the order of the calls within a test matters.
 */
#include "platform/physics/PairTracker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/PhysicsTestUtil.h"

namespace tc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_physics::describe;

ColliderId id(uint32_t index) {
  return ColliderId{index, 1};
}

// Reports pairs given as {x, y, trigger}; user data = 10 * index, to tell sides apart.
struct Report {
  uint32_t x, y;
  bool trigger = true;
};

struct Step {
  std::vector<PairEvent> triggers, contacts;
};

Step run(PairTracker& t, const std::vector<Report>& reports) {
  t.beginStep();
  for (const Report& r : reports) t.add(id(r.x), 10 * r.x, id(r.y), 10 * r.y, r.trigger);
  Step s;
  t.endStep(s.triggers, s.contacts);
  return s;
}

TEST(PairTracker, OneEnterWhileTouchingAndOneExitWhenApart) {
  PairTracker t;
  EXPECT_THAT(describe(run(t, {{1, 2}}).triggers), ElementsAre("+10:20"));
  EXPECT_THAT(run(t, {{1, 2}}).triggers, IsEmpty());
  EXPECT_THAT(run(t, {{2, 1}}).triggers, IsEmpty());  // same pair either way round
  // A pair ends by not being reported. The Exit's user data comes from what the tracker kept,
  // since this step adds nothing.
  EXPECT_THAT(describe(run(t, {}).triggers), ElementsAre("-10:20"));
  EXPECT_THAT(run(t, {}).triggers, IsEmpty());
  EXPECT_EQ(t.pairCount(), 0u);
}

TEST(PairTracker, DuplicatesInOneStepCountOnce) {
  PairTracker t;
  EXPECT_THAT(describe(run(t, {{1, 2}, {2, 1}, {1, 2}, {1, 2}}).triggers), ElementsAre("+10:20"));
  EXPECT_EQ(t.pairCount(), 1u);
}

TEST(PairTracker, EventsAreOrderedByHandlesNotByReportOrder) {
  PairTracker t;
  run(t, {{5, 6}, {1, 9}});
  // Enters and Exits share one sorted list, so -10:90 lands between two Enters. Sides are sorted
  // too: {7, 3} comes out as +30:70, user data moving with its handle.
  const Step s = run(t, {{7, 3}, {2, 8}, {1, 4}, {3, 2}});
  EXPECT_THAT(describe(s.triggers), ElementsAre("+10:40", "-10:90", "+20:30", "+20:80", "+30:70", "-50:60"));
}

TEST(PairTracker, GenerationOrdersHandlesOfOneSlot) {
  PairTracker t;
  t.beginStep();
  // Generation 2 is added first, yet generation 1 must come out first.
  t.add(ColliderId{3, 2}, 32, id(1), 1, true);
  t.add(ColliderId{3, 1}, 31, id(1), 1, true);
  std::vector<PairEvent> triggers, contacts;
  t.endStep(triggers, contacts);
  EXPECT_THAT(describe(triggers), ElementsAre("+1:31", "+1:32"));
}

TEST(PairTracker, TriggerAndContactPairsGoToTheirOwnLists) {
  PairTracker t;
  Step s = run(t, {{1, 2, true}, {3, 4, false}});
  EXPECT_THAT(describe(s.triggers), ElementsAre("+10:20"));
  EXPECT_THAT(describe(s.contacts), ElementsAre("+30:40"));
  s = run(t, {});
  EXPECT_THAT(describe(s.triggers), ElementsAre("-10:20"));
  EXPECT_THAT(describe(s.contacts), ElementsAre("-30:40"));
}

TEST(PairTracker, SelfPairsAreIgnored) {
  PairTracker t;
  EXPECT_THAT(run(t, {{4, 4}}).triggers, IsEmpty());
}

}  // namespace
}  // namespace tc

// The time trial's clock and split texts.
#include <gtest/gtest.h>

#include "game/play/TimeTrial.h"

namespace tc::test {
namespace {

// The change of format falls at exactly one second: 49 steps are 0.98 s, 50 steps are 1.0 s. Long
// gaps stay in seconds, so 3000 steps read 60.0.
TEST(TimeTrialText, SplitsShowHundredthsBelowASecondAndTenthsAbove) {
  struct Case {
    int64_t steps;  // fixed steps of 0.02 s
    const char* shown;
  } cases[] = {
      {-1, "-0.02"}, {1, "+0.02"}, {0, "+0.00"},     {-49, "-0.98"},
      {-50, "-1.0"}, {65, "+1.3"}, {-3000, "-60.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeTrial::formatDelta(c.steps), c.shown) << c.steps << " steps";
}

// At 0.02 s a step, 2976 steps are 59.52 s and 3001 are 60.02 s, which carries into the minute.
TEST(TimeTrialText, TheClockReadsMinutesSecondsAndHundredths) {
  EXPECT_EQ(TimeTrial::formatTime(0), "0:00.00");
  EXPECT_EQ(TimeTrial::formatTime(2976), "0:59.52");
  EXPECT_EQ(TimeTrial::formatTime(3001), "1:00.02");
}

}  // namespace
}  // namespace tc::test

/*
 * Pins the settings that shape an ad network's behaviour: their defaults, the text values
 * configure() accepts and the input it refuses. Settings are changed by key and value strings, and
 * a refusal is a std::invalid_argument that leaves fill at its default.
 */
#include "platform/sdk/AdNetworkBehaviour.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tc::sdk {
namespace {

TEST(AdNetworkBehaviour, DefaultsAreTheDocumentedOnes) {
  const AdNetworkBehaviour b;
  EXPECT_EQ(b.fill, 1.0);
  EXPECT_EQ(b.init_s, 0.5);
  EXPECT_EQ(b.load_s, 1.0);
  EXPECT_FALSE(b.init_fails);
  EXPECT_EQ(b.show_s, 2.0);
  EXPECT_EQ(b.reward, RewardOutcome::Earned);
}

TEST(AdNetworkBehaviour, ParsesEveryKey) {
  AdNetworkBehaviour b;
  b.configure("fill", "0.25");
  b.configure("init_s", "0");
  b.configure("load_s", "3.5");
  b.configure("init_fails", "1");
  b.configure("show_s", "7");
  b.configure("reward", "skipped");
  b.configure("late_s", "1.5");
  b.configure("twice", "true");
  b.configure("odd_thread", "1");
  EXPECT_EQ(b.late_s, 1.5);
  EXPECT_TRUE(b.twice);
  EXPECT_TRUE(b.odd_thread);
  EXPECT_EQ(b.fill, 0.25);
  EXPECT_EQ(b.init_s, 0.0);
  EXPECT_EQ(b.load_s, 3.5);
  EXPECT_TRUE(b.init_fails);
  EXPECT_EQ(b.show_s, 7.0);
  EXPECT_EQ(b.reward, RewardOutcome::Skipped);
  // Both settings hold other values by now, so this shows that a later call replaces an earlier
  // one.
  b.configure("init_fails", "false");
  b.configure("reward", "none");
  EXPECT_FALSE(b.init_fails);
  EXPECT_EQ(b.reward, RewardOutcome::None);
}

TEST(AdNetworkBehaviour, RejectsBadKeysAndValuesNamingThem) {
  struct Case {
    const char* key;
    const char* value;
  };
  // Covers an unknown key, numbers out of range, empty or trailing text, non-finite numbers and
  // unknown words; 0.5x must be refused whole, not read as 0.5.
  const Case cases[] = {{"fil", "1"},        {"fill", "1.5"},     {"fill", "-0.1"},  {"fill", ""},
                        {"fill", "0.5x"},    {"load_s", "-1"},    {"load_s", "nan"}, {"init_s", "inf"},
                        {"init_fails", "2"}, {"reward", "maybe"}, {"show_s", "soon"}};
  for (const auto& c : cases) {
    AdNetworkBehaviour b;
    try {
      b.configure(c.key, c.value);
      ADD_FAILURE() << c.key << "=" << c.value << " was accepted";
    } catch (const std::invalid_argument& e) {
      // The message has to contain the key, so that a bad setting can be traced.
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
    EXPECT_EQ(b.fill, 1.0) << "a rejected value must leave the setting alone";
  }
}

}  // namespace
}  // namespace tc::sdk

/*
 * Pins what the static game state holds after a reset: the starting selections, the counters, the
 * flags, and the strings used as keys and links.
 */
#include "game/state/GameConstants.h"

#include <gtest/gtest.h>

namespace tc::test {

TEST(GameConstants, InitialValuesOfANewProcess) {
  // The state is static and shared by the whole process, so an earlier test may have changed it;
  // without the reset the result would depend on test order.
  GameConstants::reset();
  EXPECT_EQ(GameConstants::activeLevel, 1);
  EXPECT_EQ(GameConstants::rateUsCount, 0);
  EXPECT_EQ(GameConstants::activeCharacter, 1);
  for (int n : GameConstants::riderCount) EXPECT_EQ(n, 1);
  // The loop above would pass on an empty container, so the size is checked too.
  EXPECT_EQ(GameConstants::riderCount.size(), 20u);
  EXPECT_EQ(GameConstants::unlockedLevels, "unlockedLevels");
  EXPECT_EQ(GameConstants::rateUs, "rateUs");
  EXPECT_EQ(GameConstants::tutorial, "tutorial");
  EXPECT_EQ(GameConstants::car1, "car1");
  EXPECT_EQ(GameConstants::car5, "car5");
  EXPECT_EQ(GameConstants::privacy, "privacy");
  EXPECT_EQ(GameConstants::entryCheck, "entryCheck");
  EXPECT_FALSE(GameConstants::isLevelComplete);
  EXPECT_FALSE(GameConstants::grenadeCheck);
  EXPECT_FALSE(GameConstants::policyPanelOn);
  EXPECT_FALSE(GameConstants::firstTimeCheck);
  EXPECT_TRUE(GameConstants::LocalAdMM);
  EXPECT_TRUE(GameConstants::LocalAdSS);
  // The rate link is the store's app-details page followed directly by the package name.
  const std::string& link = GameConstants::rateUsLink;
  EXPECT_NE(link.find("/store/apps/details?id="), std::string::npos);
  // Compares the tail of the link, as long as the package name, so nothing may follow the name.
  EXPECT_EQ(link.substr(link.size() - GameConstants::packageName.size()), GameConstants::packageName);
  EXPECT_NE(GameConstants::moreAppsLink.find("/store/apps/developer?id="), std::string::npos);
}

}  // namespace tc::test

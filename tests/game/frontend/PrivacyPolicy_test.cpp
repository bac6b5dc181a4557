/*
 * Checks the consent question over the main menu by pressing its controls, then reading what is on
 * screen, what was stored and what the trace recorded. A launch begins with either nothing stored
 * or a preset privacy value, and of the values tried only 1 starts analytics and the ad networks
 * without asking. The back key is tested alongside: GameConstants::policyPanelOn reads false while
 * the toggled panel blocks it and true once consent is given.
 */
#include <algorithm>

#include "FrontendFixture.h"
#include "game/state/GameConfig.h"
#include "game/state/GameConstants.h"

namespace tc::test {

class PrivacyPolicyTest : public FrontendFixture {
 protected:
  // Either trace line is enough, so a false result means that neither analytics nor the ad
  // networks were initialised.
  bool started() const {
    return !lines("analytics", "event", "init").empty() || !lines("ad", "op", "initializeSDK").empty();
  }
};

TEST_F(PrivacyPolicyTest, FreshInstallShowsThePanelStartsNothingAndBlocksTheBackKey) {
  start("MainMenu");
  runFor(0.5);
  EXPECT_TRUE(shown("privacyPanel"));
  EXPECT_FALSE(started());
  actNow("key back");
  EXPECT_FALSE(shown("exitPanel"));
}

TEST_F(PrivacyPolicyTest, AcceptStoresConsentStartsServicesAndUnblocksTheBackKey) {
  start("MainMenu");
  runFor(0.2);
  // Drops what the launch itself recorded, so that the exact list below holds only what the button
  // press caused.
  clearTrace();
  actNow("press acceptButton");
  EXPECT_FALSE(shown("privacyPanel"));
  EXPECT_TRUE(GameConstants::policyPanelOn);
  // Exact order: panel, ConsentSet + flush, analytics, ad networks, privacy + flush.
  std::vector<std::string> seen;
  // A repeated analytics start is left out, but a repeated store, flush or ad start is kept and
  // would fail the comparison.
  for (auto& l : trace()) {
    std::string k = l["kind"];
    if (k == "store")
      seen.push_back("store " + l["key"].get<std::string>() + "=" + std::to_string(l["value"].get<int>()));
    if (k == "store_flush") seen.push_back("flush");
    // The ad start-up may start analytics once more; the first start is the one that counts.
    if (k == "analytics" && l["event"] == "init" &&
        std::find(seen.begin(), seen.end(), "analytics") == seen.end())
      seen.push_back("analytics");
    if (k == "ad" && l["op"] == "initializeSDK") seen.push_back("ads");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"store ConsentSet=1", "flush", "analytics", "ads",
                                            "store privacy=1", "flush"}));
  EXPECT_EQ(stored("privacy"), 1);
  EXPECT_EQ(stored("ConsentSet"), 1);
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel"));
}

TEST_F(PrivacyPolicyTest, StoredConsentStartsServicesSilently) {
  start("MainMenu", {{"privacy", 1}});
  frame();
  EXPECT_FALSE(shown("privacyPanel"));
  EXPECT_TRUE(started());
  EXPECT_EQ(lines("store_flush").size(), 2u);
  EXPECT_TRUE(GameConstants::policyPanelOn);
}

TEST_F(PrivacyPolicyTest, OnlyOneMeansConsent) {
  // 2 would pass a check for any positive or non-zero value, and 0 and -1 would pass one that only
  // asks whether the key exists.
  for (int value : {2, 0, -1}) {
    SCOPED_TRACE(value);
    start("MainMenu", {{"privacy", value}});
    runFor(0.2);
    EXPECT_TRUE(shown("privacyPanel"));
    EXPECT_FALSE(started());
    // Ends this launch before the next value is tried; the test framework calls TearDown once more
    // after the last pass.
    TearDown();
  }
}

TEST_F(PrivacyPolicyTest, DeclineStartsNothingAndTheQuestionComesBack) {
  start("MainMenu");
  runFor(0.2);
  clearTrace();
  actNow("press declineButton");
  EXPECT_FALSE(shown("privacyPanel"));
  // A refusal is not stored, so the question comes back when the menu is loaded again.
  EXPECT_TRUE(lines("store").empty());
  EXPECT_FALSE(started());
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel"));
  actNow("press noButton");
  actNow("press levelsButton");
  actNow("call LevelSelection.toMainMenu");
  frame();
  ASSERT_EQ(activeScene(), "MainMenu");
  EXPECT_TRUE(shown("privacyPanel"));
  EXPECT_FALSE(started());
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel")) << "the back key already works over the panel";
}

TEST_F(PrivacyPolicyTest, TogglePanelBlocksAndUnblocksTheBackKey) {
  start("MainMenu", {{"privacy", 1}});
  frame();
  actNow("call PrivacyPolicy.togglePrivacyPanel true");
  EXPECT_TRUE(shown("privacyPanel"));
  EXPECT_FALSE(GameConstants::policyPanelOn);
  actNow("key back");
  EXPECT_FALSE(shown("exitPanel"));
  actNow("call PrivacyPolicy.togglePrivacyPanel false");
  EXPECT_FALSE(shown("privacyPanel"));
  actNow("key back");
  EXPECT_TRUE(shown("exitPanel"));
}

TEST_F(PrivacyPolicyTest, WebsiteOpensTheConfiguredPageAndLeavesThePanel) {
  start("MainMenu");
  runFor(0.2);
  actNow("press privacyLinkButton");
  auto urls = lines("url");
  // An empty list has to stop the test here, because the next check indexes the first entry.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0]["url"], GameConfig::value<std::string>("/links/privacy", "?"));
  EXPECT_TRUE(shown("privacyPanel"));
}

}  // namespace tc::test

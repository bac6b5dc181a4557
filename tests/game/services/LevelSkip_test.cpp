// The rewarded level skip end to end: the gameplay manager's panel button, the ad manager, a
// network's answer on the main thread, the stored progress and the next level's load.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/services/ServicesFixture.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"

namespace tc::test {
namespace {

using nlohmann::json;

class LevelSkipTest : public ServicesFixture {
 protected:
  /// A gameplay scene reduced to what the skip touches, at `level` with `unlocked` stored.
  void startLevel(int level, int unlocked, const json& config) {
    launchServices(json::array(), config);
    Prefs::setInt(GameConstants::unlockedLevels, unlocked);
    GameConstants::activeLevel = level;
    showScene(json::array({
                  {{"name", "gpm"},
                   {"components",
                    {{{"type", "GamePlayManager"},
                      {"rewardText", "#rewardText"},
                      {"loadingPanel", "#loadingPanel"},
                      {"unlockPanel", "#unlockPanel"}}}}},
                  {{"name", "rewardText"}, {"id", "rewardText"}, {"components", {{{"type", "Text"}}}}},
                  {{"name", "loadingPanel"}, {"id", "loadingPanel"}, {"active", false}},
                  {{"name", "unlockPanel"}, {"id", "unlockPanel"}, {"active", false}},
              }),
              "GamePlay");
    VorlAdHandler::initializeSDK(true);
    runFor(2.0);
    mark();
  }
};

TEST_F(LevelSkipTest, NoNetworkAbleShowsTheNoRewardText) {
  startLevel(5, 5, {{"adnet1", {{"fill", 0.0}}}, {"adnet2", {{"init_fails", 1}}}});
  script("at 2.5 call GamePlayManager.ShowRewardedAd\n");
  runFor(1.0);
  auto texts = lines("text", "object", "rewardText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]["text"], "No Reward At the Moment or No Internet!");
  EXPECT_EQ(countLog("Inside Quenta Rewarded Failed"), 1);
  EXPECT_TRUE(lines("scene").empty());
}

struct SkipCase {
  int level;
  const char* network;  // which network answers
  const char* bikeKey;  // written as a win of this level would, or ""
};

class LevelSkipCaseTest : public LevelSkipTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(LevelSkipCaseTest, SkipAdvancesStoresReportsAndLoadsTheNextLevelThreeSecondsLater) {
  const SkipCase& c = GetParam();
  json config = json::object();
  if (std::string(c.network) == "2") config["adnet1"] = {{"fill", 0.0}};
  startLevel(c.level, c.level, config);
  script("at 2.5 call GamePlayManager.ShowRewardedAd\n");
  runFor(6.0);
  const std::string skip = "RewardedVideo:SkipLevel:" + std::to_string(c.level + 1);
  const json reported = first("analytics", "id", skip);
  ASSERT_FALSE(reported.is_null()) << skip;
  EXPECT_EQ(reported["event"], "design");
  const json stored = first("store", "key", "unlockedLevels");
  ASSERT_FALSE(stored.is_null());
  EXPECT_EQ(stored["value"], c.level + 1);
  if (*c.bikeKey) {
    const json bike = first("store", "key", c.bikeKey);
    ASSERT_FALSE(bike.is_null());
    EXPECT_EQ(bike["value"], 1);
  } else {
    for (const char* key : {"car1", "car2", "car3", "car4", "car5"})
      EXPECT_TRUE(lines("store", "key", key).empty());
  }
  auto scenes = lines("scene");
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0]["name"], "GamePlay");
  EXPECT_EQ(scenes[0]["activeLevel"], c.level + 1);
  EXPECT_NEAR(scenes[0]["t"].get<double>() - reported["t"].get<double>(), 3.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSkipCaseTest,
                         ::testing::Values(SkipCase{5, "1", ""}, SkipCase{5, "2", ""},
                                           SkipCase{4, "1", "car1"}),
                         [](const ::testing::TestParamInfo<SkipCase>& p) {
                           // e.g. Level5Network1, Level4Network1UnlocksCar1
                           std::string name =
                               "Level" + std::to_string(p.param.level) + "Network" + p.param.network;
                           if (*p.param.bikeKey) name += std::string("Unlocks") + p.param.bikeKey;
                           return name;
                         });

// Networks that misbehave: the reward reported twice, or from a thread of its own each time,
// still skips exactly one level; a late answer, with the player asking to leave under the ad,
// skips one level at most and breaks nothing.
struct FaultCase {
  const char* name;
  const char* network;  // which network answers
  const char* fault;    // its settings from just before the show, as a scenario gives them
  bool leaves;          // the player goes to the main menu before the answer
};

class AdFaultTest : public LevelSkipTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AdFaultTest, OneShownAdSkipsAtMostOneLevel) {
  const FaultCase& c = GetParam();
  json config = json::object();
  if (std::string(c.network) == "2") config["adnet1"] = {{"fill", 0.0}};
  startLevel(5, 5, config);
  script(std::string("at 2.4 adnet ") + c.network + " " + c.fault + "\n" +
         "at 2.5 call GamePlayManager.ShowRewardedAd\n" +
         (c.leaves ? "at 2.6 call GamePlayManager.toMainMenu\n" : ""));
  runFor(c.leaves ? 20.0 : 8.0);
  const auto skips = lines("analytics", "id", "RewardedVideo:SkipLevel:6");
  const auto stored = lines("store", "key", "unlockedLevels");
  const auto scenes = lines("scene");
  ASSERT_FALSE(scenes.empty());
  if (c.leaves) {
    // The late answer holds the level (and the leave asked for under the ad) until it comes:
    // whichever way it ends, one level is skipped at most and nothing breaks.
    const auto rewards = lines("adnet", "event", "reward");
    ASSERT_FALSE(rewards.empty()) << "the late reward never came";
    EXPECT_LE(skips.size(), 1u);
    EXPECT_LE(stored.size(), 1u);
    EXPECT_LE(Prefs::getInt(GameConstants::unlockedLevels, 0), 6);
  } else {
    EXPECT_EQ(skips.size(), 1u);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["value"], 6);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["activeLevel"], 6);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, AdFaultTest,
                         ::testing::Values(FaultCase{"FirstNetworkTwice", "1", "twice=1", false},
                                           FaultCase{"SecondNetworkTwice", "2", "twice=1", false},
                                           FaultCase{"FirstNetworkOddThreads", "1", "odd_thread=1", false},
                                           FaultCase{"SecondNetworkOddThreadsTwice", "2",
                                                     "odd_thread=1 twice=1", false},
                                           FaultCase{"FirstNetworkLateAfterLeaving", "1", "late_s=6", true},
                                           FaultCase{"SecondNetworkLateAfterLeaving", "2", "late_s=6", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The skip button's promise and its payout agree: the failure panel says the level is skipped for
// a video watched to its end, and only such a video skips it, on either network.
TEST_F(LevelSkipTest, TheSkipTextSaysWhatItPaysForAndOnlyAVideoWatchedToItsEndPays) {
  std::ifstream scene(std::string(TC_SOURCE_DIR) + "/content/scenes/GamePlay.json");
  const std::string doc((std::istreambuf_iterator<char>(scene)), std::istreambuf_iterator<char>());
  EXPECT_NE(doc.find("\"SKIP LEVEL: watch a video ad to its end\""), std::string::npos);

  struct Case {
    const char* network;
    const char* reward;
    bool skips;
  };
  const Case cases[] = {{"1", "earned", true},
                        {"1", "skipped", false},
                        {"2", "earned", true},
                        {"2", "skipped", false},
                        {"2", "none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("network ") + c.network + ", video " + c.reward);
    json config = {{"adnet" + std::string(c.network), {{"reward", c.reward}}}};
    if (std::string(c.network) == "2") config["adnet1"] = {{"fill", 0.0}};
    startLevel(5, 5, config);
    script("at 2.5 call GamePlayManager.ShowRewardedAd\n");
    runFor(8.0);
    EXPECT_EQ(lines("adnet", "event", "show").size(), 1u) << "no video shown";
    EXPECT_EQ(lines("analytics", "id", "RewardedVideo:SkipLevel:6").size(), c.skips ? 1u : 0u);
    EXPECT_EQ(Prefs::getInt(GameConstants::unlockedLevels, 0), c.skips ? 6 : 5);
    EXPECT_EQ(lines("scene").size(), c.skips ? 1u : 0u);
    TearDown();
    clearTrace();
  }
}

}  // namespace
}  // namespace tc::test

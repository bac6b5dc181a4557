// The rewarded level skip end to end: the gameplay manager's panel button, the ad manager, a
// network's answer on the main thread, the stored progress and the next level's load.
#include <gtest/gtest.h>

#include "game/services/VorlAdHandler.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "tests/game/services/ServicesFixture.h"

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
                                           SkipCase{4, "1", "car1"}));

}  // namespace
}  // namespace tc::test

// The ad manager against both stand-in networks, in the running game: start-up, interstitial
// selection across the three slots and the second network, the rewarded flow, banners.
#include <gtest/gtest.h>

#include <set>

#include "game/services/ServicesFixture.h"
#include "game/services/VorlAdHandler.h"
#include "platform/sdk/BannerView.h"
#include "platform/sdk/InterstitialAd.h"

namespace tc::test {
namespace {

using nlohmann::json;

/// Distinct unit ids per slot (test ids off), no frequency cap (these tests ask for ads seconds
/// into the session), plus the given network behaviour.
json settings(const json& adnet1 = json::object(), const json& adnet2 = json::object()) {
  json c = {{"ads", {{"testAds", false}, {"interstitialCap", {{"intervalS", 0}, {"sessionStartS", 0}}}}}};
  if (!adnet1.empty()) c["adnet1"] = adnet1;
  if (!adnet2.empty()) c["adnet2"] = adnet2;
  return c;
}

// Common start-up and log-order helpers. Most tests start the ads, call mark(), act, and then look
// only at what happened after the mark.
class AdCallsTest : public ServicesFixture {
 protected:
  /// Launches, gives consent and waits until every start-up load has reported.
  void startAds(const json& config = settings()) {
    launchServices(json::array(), config);
    VorlAdHandler::initializeSDK(true);
    // Loads report back after a delay, so tests may assume after this that each start-up load has
    // succeeded or failed.
    runFor(2.0);
  }
  /// Positions of log texts in the trace, in order; -1 for a missing one.
  std::vector<int> order(const std::vector<std::string>& texts) const {
    // Each text is looked up by its first occurrence, so a text listed twice gets the same
    // position both times and cannot count as increasing.
    const auto all = logTexts();
    std::vector<int> at;
    for (const auto& t : texts) {
      auto it = std::find(all.begin(), all.end(), t);
      at.push_back(it == all.end() ? -1 : static_cast<int>(it - all.begin()));
    }
    return at;
  }
  // True only if every text was found and each comes strictly after the one before: {3, 5, 9}
  // passes, while {3, -1, 9} and {3, 3} fail.
  static bool increasing(const std::vector<int>& at) {
    for (size_t i = 0; i < at.size(); ++i)
      if (at[i] < 0 || (i > 0 && at[i] <= at[i - 1])) return false;
    return true;
  }
};

TEST_F(AdCallsTest, StartUpLoadsEveryAdInOrderWithThePublishedTestIds) {
  startAds(json::object());  // shipped settings: test ads on, one standard banner
  EXPECT_TRUE(increasing(
      order({"Loading the rewarded ad.", "Loading the interstitial ad1.", "Loading the interstitial ad2.",
             "Loading the interstitial ad3.", "Banner Ad 1 Req", "Big Banner Ad Req"})));
  // The shipped settings ask for one standard banner, so the second must not be requested at all.
  EXPECT_EQ(countLog("Banner Ad 2 Req"), 0);
  EXPECT_EQ(countLog("QuentaAds OnInitializationComplete"), 1);
  std::vector<std::string> units;
  for (const auto& l : adnet(1, "load"))
    units.push_back(l["format"].get<std::string>() + " " + l["unit"].get<std::string>());
  // Compared as a list, so order and number of loads both matter. The three interstitial slots
  // share one id, and the medium rectangle uses the same id as the banner.
  const std::vector<std::string> expected = {"rewarded ca-app-pub-3940256099942544/5224354917",
                                             "interstitial ca-app-pub-3940256099942544/1033173712",
                                             "interstitial ca-app-pub-3940256099942544/1033173712",
                                             "interstitial ca-app-pub-3940256099942544/1033173712",
                                             "banner ca-app-pub-3940256099942544/6300978111",
                                             "mrec ca-app-pub-3940256099942544/6300978111"};
  EXPECT_EQ(units, expected);
  EXPECT_TRUE(two().testMode());
  // The second network loads both placements at once.
  EXPECT_EQ(adnet(2, "loaded").size(), 2u);
  EXPECT_TRUE(ads().isRewardedAdLoaded);
  EXPECT_TRUE(ads().isBigBannerLoaded);
}

// A slot that holds an ad which cannot be shown is passed over, not treated as empty: the next
// ready slot is used and no load is started.
TEST_F(AdCallsTest, SlotOneNotShowableAndSlotTwoReadyShowsSlotTwoWithoutReload) {
  startAds();
  ads().interstitial1->destroy();  // holds an ad the network will not show
  mark();
  VorlAdHandler::showPlayButtonInterstitial();
  runFor(0.1);
  auto shows = adnet(1, "show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0]["unit"], "tc-unit/interstitial-2");
  // Read 0.1 s into the show; a load belongs to closing an ad, not to opening it.
  EXPECT_TRUE(adnet(1, "load").empty());
  EXPECT_EQ(countLog("Kestro not Loaded"), 0);
  EXPECT_EQ(countLog("Loading the interstitial ad1."), 0);
}

TEST_F(AdCallsTest, NoSlotReadyShowsTheSecondNetworkAndReloadsAllThreeSlots) {
  // A fill of 0 makes each load of the first network fail, which leaves all three slots null.
  startAds(settings({{"fill", 0.0}}));
  EXPECT_EQ(
      lines("log", "text", "interstitial ad1 failed to load an ad with error : code 3: no fill")[0]["level"],
      "error");
  EXPECT_EQ(ads().interstitial1, nullptr);
  mark();
  ads().showInterstitial();
  // All three reloads are requested before the second network is tried, so the first network gets
  // another chance whichever way the fallback goes.
  EXPECT_TRUE(increasing(order({"Loading the interstitial ad1.", "Loading the interstitial ad2.",
                                "Loading the interstitial ad3.", "Kestro not Loaded"})));
  EXPECT_EQ(countLog("No Interstital was Loaded"), 0);
  runFor(0.1);
  auto shows = adnet(2, "show", "interstitial");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0]["unit"], "Interstitial_Android");
  EXPECT_EQ(adnet(1, "load", "interstitial").size(), 3u);
  // The placement completes after show_s and is loaded again.
  runFor(2.5);
  EXPECT_EQ(countLog("Quenta Int completed"), 1);
  EXPECT_EQ(countLog("QuentaAds OnQuentaAdsShowComplete"), 1);
  EXPECT_EQ(adnet(2, "load", "interstitial").size(), 1u);
}

// With neither network able to show, the player sees nothing, but the request still leaves loads
// under way in both, so a later one can succeed.
TEST_F(AdCallsTest, NoSlotReadyAndSecondNetworkDownLogsLoadsAndShowsNothing) {
  startAds(settings({{"fill", 0.0}}, {{"init_fails", 1}}));
  EXPECT_EQ(countLog("QuentaAds OnInitializationFailed"), 1);
  EXPECT_TRUE(adnet(2, "load").empty());  // a failed start-up loads nothing
  mark();
  ads().showInterstitial();
  EXPECT_TRUE(increasing(
      order({"No Interstital was Loaded", "Loading the interstitial ad1.", "Loading the interstitial ad2.",
             "Loading the interstitial ad3.", "Kestro not Loaded"})));
  runFor(0.1);
  auto loads = adnet(2, "load");
  // This load comes from the request itself, since the failed start-up had loaded nothing.
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["unit"], "Interstitial_Android");
  EXPECT_TRUE(adnet(1, "show").empty());
  EXPECT_TRUE(adnet(2, "show").empty());
}

// Slot 1 is ready, so it is the one shown; its closing refills that slot and leaves the other two,
// which still hold their ads.
TEST_F(AdCallsTest, ClosingAFirstNetworkInterstitialReloadsThatSlotOnly) {
  startAds();
  mark();
  ads().showInterstitial();
  runFor(2.5);  // up for show_s, then closed by itself
  EXPECT_TRUE(
      increasing(order({"Interstitial ad1 full screen content closed.", "Loading the interstitial ad1."})));
  EXPECT_EQ(countLog("Loading the interstitial ad2."), 0);
  EXPECT_EQ(countLog("Loading the interstitial ad3."), 0);
  auto loads = adnet(1, "load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["unit"], "tc-unit/interstitial-1");
}

// When no video can start, the fail action runs inside the call itself. A caller must therefore be
// ready for its answer before ShowRewardedAd returns.
TEST_F(AdCallsTest, RewardedRequestWithNoNetworkAbleRunsFailBeforeReturningAndStartsALoad) {
  startAds(settings({{"fill", 0.0}}, {{"init_fails", 1}}));
  EXPECT_FALSE(ads().isRewardedAdLoaded);
  mark();
  int success = 0, fail = 0;
  ads().ShowRewardedAd([&] { ++success; }, [&] { ++fail; });
  EXPECT_EQ(fail, 1);
  EXPECT_TRUE(increasing(order({"Adcall Show Rewarded Video Called", "Inside Quenta Rewarded Show",
                                "Loading the rewarded ad.", "Inside Quenta Rewarded Failed"})));
  EXPECT_EQ(lines("ad", "op", "ShowRewardedAd").size(), 1u);
  // Long enough for the new load to report; its outcome must not run either action a second time.
  runFor(1.5);
  EXPECT_EQ(adnet(1, "load", "rewarded").size(), 1u);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(fail, 1);
}

// The skip button promises the level for a video watched to its end: only a completed
// second-network video pays; a skipped one, or one whose end the network does not know, pays
// nothing and runs no action (the caller waits for neither).
struct RewardOutcome {
  const char* reward;
  int paid;
};
class SecondNetworkRewardTest : public AdCallsTest, public ::testing::WithParamInterface<RewardOutcome> {};

TEST_P(SecondNetworkRewardTest, OnlyAVideoWatchedToItsEndPays) {
  startAds(settings({{"fill", 0.0}}, {{"reward", GetParam().reward}}));
  mark();
  int success = 0, fail = 0;
  ads().ShowRewardedAd([&] { ++success; }, [&] { ++fail; });
  EXPECT_EQ(countLog("Quenta Rewarded Show"), 1);
  EXPECT_EQ(success, 0);  // answers come later, on the main thread
  runFor(2.5);
  EXPECT_EQ(success, GetParam().paid);
  EXPECT_EQ(fail, 0);
  EXPECT_EQ(countLog("Quenta Rew not watched to the end: no reward"), 1 - GetParam().paid);
  EXPECT_TRUE(increasing(order({"Quenta Rew completed", "QuentaAds OnQuentaAdsShowComplete"})));
  EXPECT_EQ(adnet(2, "load", "rewarded").size(), 1u);  // loaded again after the show
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SecondNetworkRewardTest,
                         ::testing::Values(RewardOutcome{"earned", 1}, RewardOutcome{"skipped", 0},
                                           RewardOutcome{"none", 0}),
                         [](const ::testing::TestParamInfo<RewardOutcome>& p) {
                           return std::string(p.param.reward);
                         });

// The frequency cap across both networks, on the loop clock: none in the first 10 s, 30 s from
// one full-screen ad to the next interstitial, a rewarded video never held back but counted. The
// first network has no fill after start-up, so the second network's ads are the ones capped too.
TEST_F(AdCallsTest, FrequencyCapHoldsInterstitialsOfBothNetworksBackAsNoAdToShow) {
  json config = settings({{"fill", 1.0}}, {{"show_s", 1.0}});
  config["ads"]["interstitialCap"] = {{"intervalS", 30}, {"sessionStartS", 10}};
  startAds(config);
  struct Step {
    double at;  ///< loop seconds
    bool rewarded;
    const char* shownBy;  ///< "adnet1", "adnet2" or "" (capped)
  };
  const Step steps[] = {
      {3, false, ""},           // the session's first 10 s
      {10.5, false, "adnet1"},  // the first one
      {12, false, ""},          // 30 s from the last ad
      {15, true, "adnet1"},     // rewarded: never capped, and the interval counts from it
      {41, false, ""},          // 30 s after the interstitial, but not after the video
      {45.5, false,
       "adnet2"},  // the first network has nothing left: the second shows, as capped as the first
      {60, false, ""},
  };
  int capped = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    runFor(step.at - now());
    if (step.at > 44 && step.at < 50) {  // empty the first network's slots
      one().configure("fill", "0");
      ads().RequestInterstitial1();
      ads().RequestInterstitial2();
      ads().RequestInterstitial3();
      runFor(2.0);
    }
    mark();
    int paid = 0;
    if (step.rewarded)
      ads().ShowRewardedAd([&] { ++paid; }, {});
    else
      VorlAdHandler::showPauseInterstitial();
    runFor(0.05);
    const std::string want = step.shownBy;
    const auto shown1 = adnet(1, "show"), shown2 = adnet(2, "show");
    EXPECT_EQ(shown1.size(), want == "adnet1" ? 1u : 0u);
    EXPECT_EQ(shown2.size(), want == "adnet2" ? 1u : 0u);
    const bool wasCapped = !lines("ad", "op", "capped").empty();
    EXPECT_EQ(wasCapped, want.empty());
    capped += wasCapped;
    if (wasCapped) {
      // No ad to show: nothing loads again, nothing holds the world.
      EXPECT_TRUE(adnet(1, "load").empty());
      EXPECT_FALSE(engine().worldHeld());
    }
    runFor(2.0);  // the shown ad closes by itself (headless)
  }
  EXPECT_EQ(capped, 4);
}

// There is one pair of stored actions, not one per video. The first video starts at 0 and lasts 3
// s; the request at 0.5 replaces its actions, so its completion runs `second`.
TEST_F(AdCallsTest, SecondRequestBeforeTheAnswerReplacesTheActions) {
  startAds(settings({{"fill", 0.0}}, {{"show_s", 3.0}}));
  int first = 0, second = 0;
  ads().ShowRewardedAd([&] { ++first; }, {});
  runFor(0.5);
  ads().ShowRewardedAd([&] { ++second; }, {});
  runFor(0.2);
  EXPECT_EQ(countLog("QuentaAds OnQuentaAdsShowFailure"), 1);  // the first video is still up
  // Brings the clock to 3.7 s, past the end of the first video.
  runFor(3.0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// Unlike the second network, this one grants only for a full view: the first show runs to its end,
// the second is closed after 0.5 s.
TEST_F(AdCallsTest, FirstNetworkRewardRunsSuccessOnlyWhenWatchedToTheEnd) {
  startAds();
  mark();
  int success = 0;
  ads().ShowRewardedAd([&] { ++success; }, {});
  EXPECT_EQ(countLog("Kestro Can Show Rewarded true"), 1);
  runFor(2.5);
  EXPECT_EQ(success, 1);
  EXPECT_TRUE(increasing(order(
      {"Rewarded Ad Reward Given", "Loading the rewarded ad.", "Rewarded ad full screen content closed."})));
  runFor(1.5);  // reloaded
  mark();
  // Adds to the same counter, so it must still read 1 after the early close.
  ads().ShowRewardedAd([&] { ++success; }, {});
  runFor(0.5);
  one().closeCurrentAd();  // the player closes it early
  runFor(0.5);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(countLog("Rewarded Ad Reward Given"), 0);
  EXPECT_EQ(countLog("Rewarded ad full screen content closed."), 1);
}

// After a close the loaded flag is still true while the ad pointer is already null. In that gap
// the first network has nothing to show, the flag keeps the request from falling through to the
// second, and neither action runs.
TEST_F(AdCallsTest, RewardedRequestBetweenCloseAndReloadShowsNothingAndRunsNothing) {
  startAds();
  ads().ShowRewardedAd({}, {});
  runFor(2.1);  // closed; the reload is under way
  ASSERT_TRUE(ads().isRewardedAdLoaded);
  ASSERT_EQ(ads().rewardedAd, nullptr);
  mark();
  int success = 0, fail = 0;
  ads().ShowRewardedAd([&] { ++success; }, [&] { ++fail; });
  runFor(0.5);
  EXPECT_TRUE(adnet(1, "show").empty());
  EXPECT_TRUE(adnet(2, "show").empty());
  // Neither counter can go below zero, so a sum of 0 proves that both actions stayed unused.
  EXPECT_EQ(success + fail, 0);
}

TEST_F(AdCallsTest, MediumRectangleShowsOnlyAfterItsFirstLoad) {
  launchServices(json::array(), settings());
  // Looks among the banners on screen for one of the rectangle's size, because the standard banner
  // may be visible at the same time.
  auto mrecVisible = [&] {
    for (const auto& b : one().visibleBanners())
      if (b.size == sdk::AdSize::MediumRectangle) return true;
    return false;
  };
  // Called before the SDK starts, so it must neither crash nor be remembered: the rectangle is
  // still hidden after loading.
  VorlAdHandler::showMREC();  // nothing loaded: nothing happens
  VorlAdHandler::initializeSDK(true);
  runFor(2.0);
  EXPECT_EQ(countLog("Big Banner Ad Loaded"), 1);
  EXPECT_FALSE(mrecVisible());  // hidden by its own loaded event
  VorlAdHandler::showMREC();
  ASSERT_TRUE(mrecVisible());
  // The rectangle was shown last, so it is the last visible banner.
  EXPECT_EQ(one().visibleBanners().back().position, sdk::AdPosition::BottomLeft);
  VorlAdHandler::hideMREC();
  EXPECT_FALSE(mrecVisible());
}

// Banner type 1 must come out as a smart banner, and position 6 must put the second banner in the
// centre. One hideBanner call has to remove both.
TEST_F(AdCallsTest, StandardBannersFollowTwoBanners) {
  for (bool twoBanners : {false, true}) {
    SCOPED_TRACE(twoBanners);
    json config = settings();
    config["ads"]["twoBanners"] = twoBanners;
    config["ads"]["bannerType"] = 1;
    config["ads"]["bannerPosition2"] = 6;
    startAds(config);
    EXPECT_EQ(adnet(1, "load", "banner").size(), twoBanners ? 2u : 1u);
    EXPECT_EQ(one().visibleBanners().size(), twoBanners ? 2u : 1u);  // shown on their own once loaded
    for (const auto& b : one().visibleBanners()) {
      EXPECT_EQ(b.size, sdk::AdSize::SmartBanner);
    }
    if (twoBanners) {
      EXPECT_EQ(one().visibleBanners()[1].position, sdk::AdPosition::Center);
    }
    VorlAdHandler::hideBanner();
    EXPECT_TRUE(one().visibleBanners().empty());
    // Ends this run and empties the trace, so the second pass counts only its own loads.
    TearDown();
    clearTrace();
  }
}

// The first consent answer wins. Both calls are traced as requests, yet each network is started
// once and the stored consent stays false.
TEST_F(AdCallsTest, ConsentFalseThenTrueKeepsFalseAndStartsOnce) {
  launchServices(json::array(), settings());
  VorlAdHandler::initializeSDK(false);
  VorlAdHandler::initializeSDK(true);
  runFor(1.0);
  auto gdpr = two().metaData("gdpr");
  ASSERT_TRUE(gdpr.has_value());
  EXPECT_EQ(gdpr->get("consent"), false);
  EXPECT_EQ(adnet(1, "init").size(), 1u);
  EXPECT_EQ(adnet(2, "init").size(), 1u);
  EXPECT_EQ(lines("ad", "op", "initializeSDK").size(), 2u);
}

TEST_F(AdCallsTest, FacadeWithoutAnAdManagerDoesNothingButStillStartsAnalytics) {
  launchScene("Splash");
  // The point of using this scene: with no manager present, every facade call below has to cope
  // with a null instance.
  ASSERT_EQ(AdCalls::instance, nullptr);
  VorlAdHandler::showPlayButtonInterstitial();
  VorlAdHandler::showExitInterstitial();
  VorlAdHandler::showSuccessInterstitial();
  VorlAdHandler::showFailureInterstitial();
  VorlAdHandler::showPauseInterstitial();
  VorlAdHandler::showMREC();
  VorlAdHandler::hideMREC();
  VorlAdHandler::hideBanner();
  VorlAdHandler::showBanner();
  VorlAdHandler::loadRewaredVideo();
  VorlAdHandler::showRewardedVideo();
  VorlAdHandler::initializeSDK(true);
  runFor(2.0);
  EXPECT_TRUE(lines("adnet").empty());
  // One trace line for each of the twelve facade calls above, written even though no manager acts
  // on them.
  EXPECT_EQ(lines("ad").size(), 12u);
  EXPECT_EQ(lines("analytics", "event", "init").size(), 1u);
  // Consent is recorded for the second network without a manager too, so it does not depend on one
  // being present.
  EXPECT_TRUE(two().metaData("gdpr").has_value());
}

TEST_F(AdCallsTest, LoadingTheCarryingSceneAgainKeepsTheFirstManager) {
  launchServices(json::array(), settings());
  runFor(0.1);
  AdCalls* first = AdCalls::instance;
  // This scene carries a manager of its own, which has to give way to the one that survived the
  // scene change.
  showScene(json::array(), "ServicesAgain");
  runFor(0.1);
  EXPECT_EQ(AdCalls::instance, first);
  int managers = 0;
  auto count = [&](GameObject& o) { managers += o.getComponent<AdCalls>() != nullptr; };
  // The surviving manager lives in the persistent scene and a duplicate would sit in the active
  // one, so both are counted.
  engine().persistentScene().forEach(count, true);
  engine().activeScene()->forEach(count, true);
  EXPECT_EQ(managers, 1);
}

// A fill of 0.5 leaves each load to chance, so two runs can only agree if that chance comes from
// the seed and the timing from the game clock.
TEST_F(AdCallsTest, SameSeedAndScriptGiveTheSameTrace) {
  const std::string scenario =
      "at 0.2 call AdCalls.initializeSDK\n"
      "at 0.3 adnet 1 fill=0.5\n"
      "at 3 call AdCalls.showInterstitial\n"
      "at 3.1 call AdCalls.showInterstitial\n"
      "at 6 call AdCalls.showQuentaRewarded\n"
      "at 6.5 adnet 2 reward=skipped show_s=1\n"
      "at 7 call AdCalls.showInterstitial\n";
  std::vector<std::string> runs[2];
  for (auto& run : runs) {
    // A fresh data directory per run, so nothing stored by the first run can change the second.
    // Declared before the launch, it outlives the TearDown below.
    TempDir data;
    Options o;
    o.scene = "Splash";
    o.seed = 42;
    o.dataDir = data.path();
    launch(o);
    showScene(json::array(), "ServicesTest");
    script(scenario);
    runFor(10.0);
    for (const auto& l : trace()) run.push_back(l.dump());
    TearDown();
    clearTrace();
  }
  // Two empty or nearly empty traces would also be equal, so the run must first prove that it did
  // something.
  EXPECT_GT(runs[0].size(), 50u);
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace tc::test

namespace tc::test {
namespace {

// Guards the shipped defaults: with no overrides, no unit id other than the three test ids may be
// requested from the first network.
TEST_F(AdCallsTest, ShippedSettingsUseThePublishedTestIds) {
  startAds(nlohmann::json::object());  // the configuration as shipped
  const std::set<std::string> published = {AdCalls::kTestInterstitialId, AdCalls::kTestBannerId,
                                           AdCalls::kTestRewardedId};
  std::set<std::string> units;
  for (const auto& l : lines("adnet", "network", 1))
    if (l["event"] == "load") units.insert(l["unit"].get<std::string>());
  // The set folds repeated ids together, so this checks which ids are used, not how often or in
  // what order.
  EXPECT_EQ(units, published);
  EXPECT_TRUE(sdk::AdNetworkTwo::current()->testMode());
}

}  // namespace
}  // namespace tc::test

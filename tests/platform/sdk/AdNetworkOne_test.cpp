/*
 * Runs a simulated ad network on a clock that the tests advance by hand, so loads, shows and
 * closes happen at exact moments. Ads and banners are never handed the network: they find the one
 * that is running, so only one may exist at a time and it must be started before loads can
 * succeed. Results come back through callbacks that run on the network's own thread during a tick,
 * which is why tests advance the clock before looking at them. An observer notes each event with
 * its ad format and unit, and many tests compare that log as a whole, order included.
 */
#include "platform/sdk/AdNetworkOne.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdk/AdTestSupport.h"
#include "platform/sdk/BannerView.h"
#include "platform/sdk/InterstitialAd.h"
#include "platform/sdk/MainThreadExecutor.h"
#include "platform/sdk/RewardedAd.h"

namespace tc::sdk {
namespace {

using test::EventLog;
using test::LoopClock;
using Events = std::vector<std::string>;

const std::string kUnit = "unit/interstitial";

class AdNetworkOneTest : public ::testing::Test {
 protected:
  // Attached before anything else happens, so the log also covers what comes before or during
  // start-up.
  void SetUp() override { net.setObserver(log.observer()); }

  // Half a second is enough for start-up to finish. The log is then emptied so that a test's
  // expected events begin with its own.
  void startUp() {
    net.initialize(nullptr);
    clock.advance(net, 0.5);
    ASSERT_TRUE(net.isInitialized());
    log.events.clear();
  }

  // Returns null when the load fails, which some tests rely on. The clock is advanced here, by the
  // full second a load takes, so the callback runs while the local variable it captures still
  // exists.
  std::shared_ptr<InterstitialAd> loadInterstitial() {
    std::shared_ptr<InterstitialAd> ad;
    InterstitialAd::load(
        kUnit, AdRequest(),
        [&](std::shared_ptr<InterstitialAd> a, std::optional<LoadError>) { ad = std::move(a); });
    clock.advance(net, 1.0);
    return ad;
  }

  // The rewarded counterpart of loadInterstitial, with a keyword in the request; it too advances
  // the clock by a second.
  std::shared_ptr<RewardedAd> loadRewarded() {
    std::shared_ptr<RewardedAd> ad;
    RewardedAd::load("unit/rewarded", AdRequest::Builder().addKeyword("bikes").build(),
                     [&](std::shared_ptr<RewardedAd> a, std::optional<LoadError>) { ad = std::move(a); });
    clock.advance(net, 1.0);
    return ad;
  }

  AdNetworkOne net;
  LoopClock clock;
  EventLog log;
};

TEST_F(AdNetworkOneTest, FillRateDecidesTheLoadOutcome) {
  startUp();
  for (const char* fill : {"1", "0"}) {
    // A rate of 1 fills each request and 0 none, so both outcomes are certain and do not depend on
    // the seed.
    net.configure("fill", fill);
    log.events.clear();
    std::shared_ptr<InterstitialAd> ad;
    std::optional<LoadError> error;
    bool called = false;
    InterstitialAd::load(kUnit, AdRequest(),
                         [&](std::shared_ptr<InterstitialAd> a, std::optional<LoadError> e) {
                           called = true;
                           ad = std::move(a);
                           error = std::move(e);
                         });
    // Stops just short of the one second a load takes, then adds the last tenth, to pin down the
    // moment of the report.
    clock.advance(net, 0.9);
    EXPECT_FALSE(called) << "a load reports after load_s, not before";
    clock.advance(net, 0.1);
    ASSERT_TRUE(called);
    if (std::string(fill) == "1") {
      ASSERT_TRUE(ad);
      EXPECT_FALSE(error);
      EXPECT_TRUE(ad->canShowAd());
      EXPECT_EQ(log.events, (Events{"load interstitial " + kUnit, "loaded interstitial " + kUnit}));
    } else {
      EXPECT_FALSE(ad);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code, LoadError::NoFill);
      EXPECT_EQ(log.events, (Events{"load interstitial " + kUnit, "load_failed interstitial " + kUnit}));
      // The details are not cleared between the two passes, so this also shows that start-up and
      // the filled load added none.
      EXPECT_EQ(log.details, (Events{"load_failed no_fill"}));
    }
  }
}

TEST_F(AdNetworkOneTest, FailedStartUpReportsAndLoadsFail) {
  // Set before initialize, since it decides how that start-up ends.
  net.configure("init_fails", "1");
  std::optional<InitStatus> status;
  net.initialize([&](InitStatus s) { status = s; });
  clock.advance(net, 0.5);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->ready);
  EXPECT_FALSE(net.isInitialized());
  EXPECT_FALSE(loadInterstitial());
  // An event reads as name, format and unit; start-up has neither of the last two, which leaves
  // the two trailing spaces.
  EXPECT_EQ(log.events,
            (Events{"init_failed  ", "load interstitial " + kUnit, "load_failed interstitial " + kUnit}));
  EXPECT_EQ(log.details, (Events{"load_failed not_started"})) << "not a no fill: an error to report";
}

TEST_F(AdNetworkOneTest, LoadsBeforeStartUpAndWithoutUnitIdFail) {
  EXPECT_FALSE(loadInterstitial()) << "not started yet";
  startUp();
  std::optional<LoadError> error;
  InterstitialAd::load("", AdRequest(), [&](auto, std::optional<LoadError> e) { error = e; });
  // The refusal also arrives through the callback and not from load itself, so the clock has to
  // move before the error is set.
  clock.advance(net, 1.0);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, LoadError::InvalidRequest);
  EXPECT_TRUE(loadInterstitial()) << "any non-empty unit id loads";
}

TEST_F(AdNetworkOneTest, CallbacksRunOnTheNetworkThreadAndOnlyInsideTick) {
  const auto mainThread = std::this_thread::get_id();
  // Atomic because the main thread writes it while callbacks read it on the network's thread. The
  // plain counter is enough for the calls, as tick does not return before the callbacks it started
  // are done.
  std::atomic<bool> inTick{false};
  int calls = 0;
  auto check = [&] {
    ++calls;
    EXPECT_NE(std::this_thread::get_id(), mainThread);
    EXPECT_TRUE(inTick.load());
  };
  auto tick = [&](double t) {
    inTick = true;
    net.tick(t);
    inTick = false;
  };
  net.initialize([&](InitStatus) { check(); });
  // Thirty frames at 60 per second make the half second that start-up needs.
  for (int f = 1; f <= 30; ++f) tick(f / 60.0);
  InterstitialAd::load(kUnit, AdRequest(), [&](std::shared_ptr<InterstitialAd> ad, std::optional<LoadError>) {
    check();
    // The test's only reference to the ad ends with this callback, yet its close handler must
    // still run later, so an ad being shown has to be kept alive elsewhere.
    ad->onAdFullScreenContentClosed = check;
    ad->show();  // shown from the network's thread, as a game might
  });
  // Four more seconds: one for the load, the rest for the interstitial to run and close itself.
  // The three calls are then start-up, load and close.
  for (int f = 31; f <= 30 + 60 * 4; ++f) tick(f / 60.0);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(net.currentFullScreenAd());
}

TEST(AdNetworkOneDeterminism, SameSeedGivesTheSameEvents) {
  // One complete run that returns its event log. The network is destroyed at the end of the run,
  // which the next needs, because a second network cannot be created while one is alive.
  auto run = [](std::uint64_t seed) {
    EventLog events;
    // A fresh network each run, as a fresh process would have.
    auto net = std::make_unique<AdNetworkOne>();
    net->setObserver(events.observer());
    net->seed(seed);
    net->configure("fill", "0.5");
    LoopClock clock;
    net->initialize(nullptr);
    clock.advance(*net, 0.5);
    BannerView banner("unit/banner", AdSize::Banner, AdPosition::Bottom);
    // Up to 72 loads, three per round. Rounds are 0.25 s apart and a load takes a second, so
    // several are under way at once and their order is tested too; the two seconds after the loop
    // let the last ones finish.
    for (int i = 0; i < 24; ++i) {
      InterstitialAd::load("unit/i" + std::to_string(i % 3), AdRequest(), nullptr);
      RewardedAd::load("unit/r", AdRequest(), nullptr);
      banner.loadAd(AdRequest());
      clock.advance(*net, 0.25);
    }
    clock.advance(*net, 2);
    return events.events;
  };
  const Events first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
  const auto filled =
      std::count_if(first.begin(), first.end(), [](auto& e) { return e.rfind("loaded", 0) == 0; });
  EXPECT_GT(filled, 10);
  EXPECT_LT(filled, 62);
}

TEST_F(AdNetworkOneTest, InterstitialIsUpUntilItClosesItself) {
  startUp();
  auto ad = loadInterstitial();
  ASSERT_TRUE(ad);
  int closed = 0;
  ad->onAdFullScreenContentClosed = [&] { ++closed; };
  ad->show();
  // The ad is used up as soon as show is called, before the clock moves.
  EXPECT_FALSE(ad->canShowAd());
  clock.advance(net, 1.0);
  auto shown = net.currentFullScreenAd();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, 1);
  EXPECT_EQ(shown->format, AdFormat::Interstitial);
  EXPECT_EQ(shown->unit, kUnit);
  EXPECT_NEAR(shown->secondsUp, 1.0, 1e-6);
  // Still up after one second and gone after two, with nobody closing it.
  clock.advance(net, 1.0);
  EXPECT_FALSE(net.currentFullScreenAd());
  EXPECT_EQ(closed, 1);

  std::optional<LoadError> failure;
  // A second show is not an exception: it is reported to this handler at the next advance.
  ad->onAdFullScreenContentFailed = [&](LoadError e) { failure = e; };
  ad->show();
  clock.advance(net, 0.1);
  EXPECT_TRUE(failure) << "an ad shows once";
  EXPECT_EQ(log.events, (Events{"load interstitial " + kUnit, "loaded interstitial " + kUnit,
                                "show interstitial " + kUnit, "closed interstitial " + kUnit,
                                "show_failed interstitial " + kUnit}));
}

TEST_F(AdNetworkOneTest, OneFullScreenAdAtATimeAndDestroyedAdsCannotShow) {
  startUp();
  auto first = loadInterstitial();
  auto second = loadInterstitial();
  auto third = loadInterstitial();
  ASSERT_TRUE(first && second && third);
  bool secondFailed = false;
  second->onAdFullScreenContentFailed = [&](LoadError) { secondFailed = true; };
  first->show();
  second->show();
  clock.advance(net, 0.1);
  // The first ad holds the screen, so the second is refused through its handler instead of being
  // queued behind it.
  EXPECT_TRUE(secondFailed);
  EXPECT_TRUE(second->canShowAd()) << "a refused show leaves the ad ready";
  third->destroy();
  EXPECT_FALSE(third->canShowAd());
}

TEST_F(AdNetworkOneTest, RewardNeedsTheWholeAdAndTheEarnedSetting) {
  // A reward setting, a way of closing and the result. The manual cases bracket the ad's length:
  // 0.5 s is before its end and 2.5 s after it.
  struct Case {
    const char* reward;
    bool autoClose;
    double closeAfter;  // seconds after show when the player closes it; < 0: never
    bool expectReward;
  };
  const Case cases[] = {
      {"earned", true, -1, true},     // headless: watched to the end
      {"earned", false, 0.5, false},  // closed early
      {"earned", false, 2.5, true},   // closed after the end
      {"skipped", true, -1, false},  {"none", true, -1, false},
  };
  startUp();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reward) + (c.autoClose ? " auto" : " manual") + " " +
                 std::to_string(c.closeAfter));
    net.configure("reward", c.reward);
    // The network is shared by all cases, so both settings are made anew in each. With automatic
    // closing off, the ad stays up until closeCurrentAd.
    net.setAutoClose(c.autoClose);
    auto ad = loadRewarded();
    ASSERT_TRUE(ad);
    log.events.clear();
    int rewards = 0;
    bool closed = false;
    ad->onAdFullScreenContentClosed = [&] {
      closed = true;
      // Checked inside the close handler, so a reward that came after the close would fail here
      // even though the final count were right.
      EXPECT_EQ(rewards, c.expectReward ? 1 : 0) << "the reward comes before the close";
    };
    ad->show([&](Reward r) {
      ++rewards;
      EXPECT_GT(r.amount, 0);
    });
    if (c.closeAfter >= 0) {
      clock.advance(net, c.closeAfter);
      ASSERT_TRUE(net.currentFullScreenAd());
      net.closeCurrentAd();
      EXPECT_FALSE(net.currentFullScreenAd()) << "the overlay goes at once";
    }
    // Closing by hand removes the overlay immediately, but the handlers wait for the clock; the
    // same three seconds let an ad that closes itself run to its end.
    clock.advance(net, 3);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rewards, c.expectReward ? 1 : 0);
    // The expected log in order: show, then the reward if there is one, then close.
    Events expected{"show rewarded unit/rewarded"};
    if (c.expectReward) expected.push_back("reward rewarded unit/rewarded");
    expected.push_back("closed rewarded unit/rewarded");
    EXPECT_EQ(log.events, expected);
  }
}

TEST_F(AdNetworkOneTest, BannersShowThemselvesOnceLoadedUnlessHidden) {
  startUp();
  BannerView top("unit/top", AdSize::SmartBanner, AdPosition::Top);
  BannerView hidden("unit/hidden", AdSize::Banner, AdPosition::BottomRight);
  BannerView mrec("unit/mrec", AdSize::MediumRectangle, AdPosition::BottomLeft);
  int mrecLoads = 0;
  // Runs during the advance that delivers the ad, so the banner is hidden again before the test
  // looks at the visible ones.
  mrec.onBannerAdLoaded = [&] {
    ++mrecLoads;
    mrec.hide();  // as the game does with its medium rectangle
  };
  // Hidden before its load, and it must stay so when the ad arrives.
  hidden.hide();
  top.loadAd(AdRequest());
  hidden.loadAd(AdRequest());
  mrec.loadAd(AdRequest());
  EXPECT_TRUE(net.visibleBanners().empty()) << "nothing shows before its ad has loaded";
  clock.advance(net, 1.0);
  auto visible = net.visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].unit, "unit/top");
  EXPECT_TRUE(visible[0].size.fullWidth);
  EXPECT_EQ(visible[0].position, AdPosition::Top);
  EXPECT_EQ(mrecLoads, 1);

  // The ad is already loaded, so show takes effect without moving the clock, and so does destroy.
  mrec.show();
  top.destroy();
  visible = net.visibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].unit, "unit/mrec");
  EXPECT_EQ(visible[0].size, AdSize::MediumRectangle);
  EXPECT_EQ(visible[0].size.width, 300);
  EXPECT_EQ(visible[0].size.height, 250);

  mrec.loadAd(AdRequest());  // a fresh ad hides it again through the handler
  clock.advance(net, 1.0);
  EXPECT_EQ(mrecLoads, 2);
  EXPECT_TRUE(net.visibleBanners().empty());
  // The three loads are logged in call order ahead of any result, so index 2 is the third one. A
  // medium rectangle is logged under a format name of its own, not as a plain banner.
  EXPECT_EQ(log.events[2], "load mrec unit/mrec");
}

TEST_F(AdNetworkOneTest, ExecutorHandsActionsToTheMainThreadQueueAsLateWork) {
  const auto mainThread = std::this_thread::get_id();
  PostQueue queue;
  net.setMainThread(&queue);
  bool ran = false;
  // The callback runs on the network's thread and only hands the action over; the action itself
  // waits until the main thread drains the queue.
  net.initialize([&](InitStatus) {
    MainThreadExecutor::executeInUpdate([&] {
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      ran = true;
    });
  });
  clock.advance(net, 0.5);
  EXPECT_FALSE(ran);
  std::string order;
  // Queued after the action, yet it has to run first. It reads the flag at the moment it runs, so
  // the text shows which of the two came earlier.
  queue.post([&] { order += ran ? "late first " : "posted first "; });
  queue.drain();
  EXPECT_TRUE(ran);
  EXPECT_EQ(order, "posted first ");
}

TEST(AdNetworkOneLifetime, OneRunningNetworkAndAdsOutliveItSafely) {
  std::shared_ptr<InterstitialAd> kept;
  {
    AdNetworkOne net;
    EXPECT_EQ(AdNetworkOne::current(), &net);
    // While one network is alive, constructing another throws and leaves the first one current.
    EXPECT_THROW(AdNetworkOne{}, std::logic_error);
    LoopClock clock;
    net.initialize(nullptr);
    clock.advance(net, 0.5);
    InterstitialAd::load("u", AdRequest(), [&](auto ad, auto) { kept = ad; });
    InterstitialAd::load("pending when the network stops", AdRequest(), nullptr);
    clock.advance(net, 1);
  }
  EXPECT_EQ(AdNetworkOne::current(), nullptr);
  // The ad outlives its network: it remains a valid object that reports it cannot be shown,
  // whereas starting a new load with no network running throws.
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->canShowAd());
  kept->show();  // nothing to show it on: no effect
  EXPECT_THROW(InterstitialAd::load("u", AdRequest(), nullptr), std::logic_error);
}

}  // namespace
}  // namespace tc::sdk

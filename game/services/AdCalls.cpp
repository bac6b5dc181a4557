/*
 * Loads and shows interstitials, rewarded videos and banners from two ad networks, with the second
 * network as the fallback when the first has nothing to show. initializeSDK starts both; the first
 * network's answer leads through initComplete to continueInit, which requests its ads, while the
 * second network's events arrive at the On... methods. Load and close callbacks post back to the
 * main thread, where the ad is stored or its slot requested again. Full-screen shows share
 * frequencyCap, and rewardOwed_ ties a rewarded video to a single payout. Configuration and test
 * ids must be settled before the first load reads them.
 */
#include "game/services/AdCalls.h"

#include <cstdio>
#include <stdexcept>

#include "game/services/Analytics.h"
#include "game/services/QuentaListener.h"
#include "game/state/GameConfig.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PostQueue.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/sdk/AdNetworkOne.h"
#include "platform/sdk/AdNetworkTwo.h"
#include "platform/sdk/BannerView.h"
#include "platform/sdk/InterstitialAd.h"
#include "platform/sdk/MainThreadExecutor.h"
#include "platform/sdk/RewardedAd.h"

namespace tc {

namespace {

/// The running engine's queue of work for the main thread; main thread only.
PostQueue& mainThread() {
  Engine* e = Engine::current();
  // Throws instead of returning null, so code that goes on to post work can use the reference
  // unchecked.
  if (!e) throw std::logic_error("the ad manager runs outside an engine");
  return e->posts();
}

/// The second network's listener, handing its events to the running engine.
QuentaListener* listener() {
  QuentaListener& l = QuentaListener::shared();
  // Set on every use: the listener is shared and may still hold the queue of an engine that ran
  // earlier.
  l.postTo(mainThread());
  return &l;
}

// For code that cannot go on without the second network. The start and show paths catch the
// exception and log it; the load methods let it through to their caller.
sdk::AdNetworkTwo& networkTwo() {
  sdk::AdNetworkTwo* two = sdk::AdNetworkTwo::current();
  if (!two) throw std::runtime_error("the second ad network is not running");
  return *two;
}

// The test that does not throw: false both when the network is not running and when it runs but
// has not finished starting. It does not tell whether a placement has an ad loaded.
bool networkTwoReady() {
  sdk::AdNetworkTwo* two = sdk::AdNetworkTwo::current();
  return two && two->isInitialized();
}

// An empty action is skipped, since calling an empty std::function would throw.
void run(const AdCalls::Action& action) {
  AdCalls::Action copy = action;  // the action may replace the stored one
  if (copy) copy();
}

// A load can fail with neither an ad nor an error object; the log message then just ends after its
// colon.
std::string errorText(const std::optional<sdk::LoadError>& error) {
  return error ? error->toString() : std::string();
}

// Runs on the first network's thread: only hands the continuation to its main-thread executor.
void initComplete(Ref<AdCalls> self, const sdk::InitStatus&) {
  // The manager can be destroyed between the network's answer and the executor's turn, so self is
  // tested inside the continuation, at the moment of use, and not here.
  sdk::MainThreadExecutor::executeInUpdate([self] {
    if (self) self->continueInit();
  });
}

}  // namespace

// Constructor and destructor are defined here and not in the header, because the header only
// forward-declares sdk::BannerView and destroying a unique_ptr to it needs the complete type.
AdCalls::AdCalls() = default;
AdCalls::~AdCalls() = default;

void AdCalls::awake() {
  // A second manager stops here with its settings unread. start and onDestroy compare against
  // instance again, so such a duplicate changes nothing there either.
  if (!keepFirstInstance(*this, instance)) return;
  // Read outside readConfig, so the cap also applies to a manager that keeps its scene values. A
  // missing setting gives 0, which turns that rule off.
  frequencyCap = AdFrequencyCap(GameConfig::value<double>("/ads/interstitialCap/intervalS", 0.0),
                                GameConfig::value<double>("/ads/interstitialCap/sessionStartS", 0.0));
  if (useConfig) readConfig();
}

// Unit ids missing from the settings become empty and replace whatever the scene had set. The two
// placement names differ: they pass their current value as the default and so survive a missing
// setting.
void AdCalls::readConfig() {
  Kestro_Interstitial_Android = GameConfig::value<std::string>("/ads/units/interstitial1", "");
  Kestro_Interstitial2_Android = GameConfig::value<std::string>("/ads/units/interstitial2", "");
  Kestro_Interstitial3_Android = GameConfig::value<std::string>("/ads/units/interstitial3", "");
  Kestro_Banner_Android1 = GameConfig::value<std::string>("/ads/units/banner1", "");
  Kestro_Banner_Android2 = GameConfig::value<std::string>("/ads/units/banner2", "");
  Kestro_Big_Banner_Android = GameConfig::value<std::string>("/ads/units/bigBanner", "");
  Kestro_Rewarded_Android = GameConfig::value<std::string>("/ads/units/rewarded", "");
  QuentaIdAndroid = GameConfig::value<std::string>("/ads/gameId", "");
  myRewPlacementId = GameConfig::value<std::string>("/ads/rewardedPlacement", myRewPlacementId);
  myIntPlacementId = GameConfig::value<std::string>("/ads/interstitialPlacement", myIntPlacementId);
  TestAds = GameConfig::value<bool>("/ads/testAds", false);
  TwoBanners = GameConfig::value<bool>("/ads/twoBanners", false);
  // The services module refuses out-of-range numbers at start-up; these are last-resort guards.
  const int type = GameConfig::value<int>("/ads/bannerType", 0);
  // Only 1 selects the smart banner; 0 and any other number give the standard one.
  _bannerType = type == 1 ? AdSizes::SmartBanner : AdSizes::Banner;
  // The range test comes before the cast, so the enum never holds a number without a position: 6
  // is kept, while 7 or -1 becomes Top.
  auto position = [](int p) {
    return p >= 0 && p <= 6 ? static_cast<sdk::AdPosition>(p) : sdk::AdPosition::Top;
  };
  _bannerPosition1 = position(GameConfig::value<int>("/ads/bannerPosition1", 0));
  _bannerPosition2 = position(GameConfig::value<int>("/ads/bannerPosition2", 0));
}

// Must run after readConfig, which would otherwise put the configured ids back. Only first-network
// ids are replaced; the second network keeps its id and gets TestAds as an argument when it is
// initialized.
void AdCalls::start() {
  if (instance != this || !TestAds) return;
  // Loads start only after the first network reports its start-up, so all of them use these.
  Kestro_Interstitial_Android = Kestro_Interstitial2_Android = Kestro_Interstitial3_Android =
      kTestInterstitialId;
  Kestro_Banner_Android1 = Kestro_Banner_Android2 = Kestro_Big_Banner_Android = kTestBannerId;
  Kestro_Rewarded_Android = kTestRewardedId;
}

void AdCalls::onDestroy() {
  // A duplicate that is destroyed must not clear the pointer to the manager still in use.
  if (instance != this) return;
  instance = nullptr;
  for (int n = 1; n <= 3; ++n)
    if (auto& s = slot(n)) s->destroy();
  if (rewardedAd) rewardedAd->destroy();
  bannerView1.reset();
  bannerView2.reset();
  BigBannerView.reset();
}

// Start-up --------------------------------------------------------------------------------------

void AdCalls::initializeSDK() {
  // Set before either network is tried and kept even if both fail: it records that asking the
  // networks is permitted, not that they are running.
  started_ = true;
  const Ref<AdCalls> self = this;
  try {
    sdk::AdNetworkOne* one = sdk::AdNetworkOne::current();
    if (!one) throw std::runtime_error("the first ad network is not running");
    // The answer comes on the network's own thread, so the callback captures only the weak
    // reference and leaves all work on this object to continueInit.
    one->initialize([self](sdk::InitStatus status) { initComplete(self, status); });
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
  // A separate try block, so that a first network that fails to start does not keep the second
  // from starting.
  try {
    networkTwo().initialize(QuentaIdAndroid, TestAds, listener());
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

// These loads wait for the first network's start-up. Each request handles its own load exceptions,
// so one that throws while loading does not stop those after it.
void AdCalls::continueInit() {
  CreateAndLoadRewardedAd();
  RequestInterstitial1();
  RequestInterstitial2();
  RequestInterstitial3();
  RequestBanner1();
  RequestBigBanner();
  if (TwoBanners) RequestBanner2();
}

// Interstitials ---------------------------------------------------------------------------------

std::shared_ptr<sdk::InterstitialAd>& AdCalls::slot(int n) {
  return n == 1 ? interstitial1 : n == 2 ? interstitial2 : interstitial3;
}

// Has to pair numbers with members exactly as slot does, or an ad would be loaded under another
// slot's unit id.
const std::string& AdCalls::slotUnit(int n) const {
  return n == 1   ? Kestro_Interstitial_Android
         : n == 2 ? Kestro_Interstitial2_Android
                  : Kestro_Interstitial3_Android;
}

void AdCalls::requestInterstitial(int n) {
  const std::string unit = slotUnit(n);
  // The old ad is given up before the new one is asked for, so the slot is empty until
  // interstitialLoaded fills it, and showInterstitial passes over it meanwhile.
  if (auto& s = slot(n)) {
    s->destroy();
    s.reset();
  }
  const std::string N = std::to_string(n);
  Log::debug("Loading the interstitial ad" + N + ".");
  const Ref<AdCalls> self = this;
  // Looked up now, on the main thread, because the load callback runs on a network thread where
  // mainThread() must not be called.
  PostQueue* posts = &mainThread();
  try {
    sdk::InterstitialAd::load(
        unit, sdk::AdRequest(),
        [posts, self, n](std::shared_ptr<sdk::InterstitialAd> ad, std::optional<sdk::LoadError> e) {
          posts->post(self, [n, ad, e](AdCalls& a) { a.interstitialLoaded(n, ad, e); });
        });
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

void AdCalls::interstitialLoaded(int n, std::shared_ptr<sdk::InterstitialAd> ad,
                                 std::optional<sdk::LoadError> error) {
  const std::string N = std::to_string(n);
  // An ad that arrives together with an error counts as failed. The slot is left as it is and no
  // retry is scheduled here; a later request has to ask again.
  if (!ad || error) {
    Log::error("interstitial ad" + N + " failed to load an ad with error : " + errorText(error));
    return;
  }
  Log::debug("Interstitial ad" + N + " loaded with response : ");
  auto& s = slot(n);
  // Two requests for one slot can overlap. If slot 1 is requested twice before an answer, the
  // first ad is stored, then destroyed here when the second arrives; the comparison protects an ad
  // delivered twice.
  if (s && s != ad) s->destroy();
  s = ad;
  const Ref<AdCalls> self = this;
  PostQueue* posts = &mainThread();
  // Closing the ad requests the same slot again, which keeps it stocked. The handler captures the
  // slot number and not the ad, as an ad holding a shared pointer to itself would never be freed.
  ad->onAdFullScreenContentClosed = [posts, self, n] {
    posts->post(self, [n](AdCalls& a) {
      Log::debug("Interstitial ad" + std::to_string(n) + " full screen content closed.");
      a.requestInterstitial(n);
    });
  };
}

// Tries slots 1, 2 and 3 in that order and shows the first ad that is able to. If only slot 2 can
// show, slot 3 is left for a later call, and slot 2 is loaded again when its ad closes.
void AdCalls::showInterstitial() {
  // Without consent the networks were never started, and nothing may be asked of them.
  if (!started_) return;
  // Tested before any slot is looked at, so a capped request leaves the loaded ads untouched.
  if (capped()) return;
  try {
    for (int n = 1; n <= 3; ++n) {
      auto& s = slot(n);
      if (s && s->canShowAd()) {
        // The interval is counted from the moment the show is requested, not from when the ad
        // closes.
        frequencyCap.shown(Time::loopTime());
        s->show();
        return;
      }
    }
    // Reached only when no slot could show. Whether the second network shows or is merely asked to
    // load, the three slots are then requested again, as nothing else would refill an empty one.
    if (networkTwoReady()) {
      frequencyCap.shown(Time::loopTime());
      networkTwo().show(myIntPlacementId, listener());
    } else {
      Log::debug("No Interstital was Loaded");
      loadQuentaInterstitial();
    }
    RequestInterstitial1();
    RequestInterstitial2();
    RequestInterstitial3();
    Log::debug("Kestro not Loaded");
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

// With an interval of 60 s, a session start of 30 s and the last ad at 100 s, nextAllowed is 160:
// a request at 130 s is held back and logged with 160.00, one at 160 s passes. Before any ad was
// shown only the 30 s count. Asking does not move the interval; only shown does.
bool AdCalls::capped() {
  const double now = Time::loopTime();
  if (frequencyCap.allows(now)) return false;
  char at[32];
  std::snprintf(at, sizeof at, "%.2f", frequencyCap.nextAllowed());
  Log::debug(std::string("Interstitial held back by the frequency cap until ") + at + " s");
  Trace::emit("ad", {{"op", "capped"}, {"until", frequencyCap.nextAllowed()}});
  Analytics::interstitialCapped();
  return true;
}

// Rewarded --------------------------------------------------------------------------------------

void AdCalls::CreateAndLoadRewardedAd() {
  if (rewardedAd) {
    rewardedAd->destroy();
    rewardedAd.reset();
  }
  Log::debug("Loading the rewarded ad.");
  const Ref<AdCalls> self = this;
  PostQueue* posts = &mainThread();
  try {
    sdk::RewardedAd::load(
        Kestro_Rewarded_Android, sdk::AdRequest(),
        [posts, self](std::shared_ptr<sdk::RewardedAd> ad, std::optional<sdk::LoadError> e) {
          posts->post(self, [ad, e](AdCalls& a) { a.rewardedLoaded(ad, e); });
        });
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

void AdCalls::rewardedLoaded(std::shared_ptr<sdk::RewardedAd> ad, std::optional<sdk::LoadError> error) {
  if (!ad || error) {
    Log::error("Rewarded ad failed to load an ad with error : " + errorText(error));
    // With the flag down, ShowRewardedAd turns to the second network.
    isRewardedAdLoaded = false;
    return;
  }
  Log::debug("Rewarded ad loaded with response : ");
  // Overlapping loads can each deliver an ad; the earlier one is destroyed so that a single
  // rewarded ad is held.
  if (rewardedAd && rewardedAd != ad) rewardedAd->destroy();
  rewardedAd = ad;
  isRewardedAdLoaded = true;
  const Ref<AdCalls> self = this;
  PostQueue* posts = &mainThread();
  ad->onAdFullScreenContentClosed = [posts, self] {
    posts->post(self, [](AdCalls& a) {
      // A rewarded ad is replaced as soon as it closes, whether or not its reward was earned.
      a.CreateAndLoadRewardedAd();
      Log::debug("Rewarded ad full screen content closed.");
    });
  };
}

// Starts one rewarded video and returns; the reward arrives later as a posted event, through
// rewardEarned for the first network or OnQuentaAdsShowComplete for the second.
void AdCalls::ShowRewardedAd(Action Success, Action Fail) {
  Trace::emit("ad", {{"op", "ShowRewardedAd"}});
  // Both actions are stored first, because the success action is needed long after this call has
  // returned.
  successAction = std::move(Success);
  failAction = std::move(Fail);
  try {
    Log::debug("Adcall Show Rewarded Video Called");
    // The flag chooses the network: the second one is considered only while no first-network ad is
    // marked as loaded.
    if (isRewardedAdLoaded) {
      if (rewardedAd && rewardedAd->canShowAd()) {
        const Ref<AdCalls> self = this;
        PostQueue* posts = &mainThread();
        // Raised before show, so the debt is already recorded when the reward event is handled.
        rewardOwed_ = true;
        frequencyCap.shown(Time::loopTime());
        rewardedAd->show(
            [posts, self](sdk::Reward) { posts->post(self, [](AdCalls& a) { a.rewardEarned(); }); });
        Log::debug("Kestro Can Show Rewarded true");
      }
      return;
    }
    Log::debug("Inside Quenta Rewarded Show");
    if (networkTwoReady()) {
      rewardOwed_ = true;
      frequencyCap.shown(Time::loopTime());
      networkTwo().show(myRewPlacementId, listener());
      Log::debug("Quenta Rewarded Show");
    } else {
      run(failAction);
      // The failed request also starts a load for the next attempt, but not before initializeSDK
      // has run.
      if (started_) CreateAndLoadRewardedAd();
      Log::debug("Inside Quenta Rewarded Failed");
    }
  } catch (const std::exception& e) {
    Log::debug(e.what());
    Log::debug("Inside Show Rewarded Exception");
  }
}

// The one place where the success action runs, shared by both networks.
bool AdCalls::payReward() {
  if (!rewardOwed_) return false;
  // Cleared before the action runs: the action may call ShowRewardedAd, which raises the flag for
  // a new video, and clearing it afterwards would lose that video's reward.
  rewardOwed_ = false;
  run(successAction);
  return true;
}

void AdCalls::rewardEarned() {
  if (!payReward()) return;  // reported again for an ad already paid for
  Log::debug("Rewarded Ad Reward Given");
}

void AdCalls::showQuentaRewarded() {
  // The parameters are taken by value, so copies go in and are moved back into the same members;
  // the request repeats with the actions last given.
  ShowRewardedAd(successAction, failAction);
}

// The second network ---------------------------------------------------------------------------

void AdCalls::showQuentaInterstitial() {
  try {
    if (!started_ || !networkTwoReady()) return;
    Log::debug("Showing Quenta Ad: " + QuentaIdAndroid);
    networkTwo().show(myIntPlacementId, listener());
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

void AdCalls::loadQuentaInterstitial() {
  networkTwo().load(myIntPlacementId, listener());
}

void AdCalls::loadQuentaRewarded() {
  networkTwo().load(myRewPlacementId, listener());
}

// Loads both placements ahead of the first show; OnQuentaAdsShowComplete then loads each one again
// after use.
void AdCalls::OnInitializationComplete() {
  loadQuentaInterstitial();
  loadQuentaRewarded();
  Log::debug("QuentaAds OnInitializationComplete");
}

void AdCalls::OnInitializationFailed() {
  Log::debug("QuentaAds OnInitializationFailed");
}

void AdCalls::OnQuentaAdsAdLoaded() {
  Log::debug("QuentaAds OnQuentaAdsAdLoaded");
}

void AdCalls::OnQuentaAdsFailedToLoad() {
  Log::debug("QuentaAds OnQuentaAdsFailedToLoad");
}

void AdCalls::OnQuentaAdsShowFailure() {
  Log::debug("QuentaAds OnQuentaAdsShowFailure");
}

void AdCalls::OnQuentaAdsShowStart() {
  Log::debug("QuentaAds OnQuentaAdsShowStart");
}

void AdCalls::OnQuentaAdsShowClick() {
  Log::debug("QuentaAds OnQuentaAdsShowClick");
}

// Sorted by placement name, so the two names must differ: with equal names the interstitial branch
// would take every completion and no reward would be paid. An unknown placement is only logged.
void AdCalls::OnQuentaAdsShowComplete(const std::string& placementId, bool watched) {
  if (placementId == myIntPlacementId) {
    loadQuentaInterstitial();
    Log::debug("Quenta Int completed");
  } else if (placementId == myRewPlacementId) {
    // The skip button promises the level for a video watched to its end; a skipped one pays nothing.
    if (watched) {
      payReward();
    } else {
      // Cancels the debt, so that another completion reported for the skipped video cannot pay.
      rewardOwed_ = false;
      Log::debug("Quenta Rew not watched to the end: no reward");
    }
    loadQuentaRewarded();
    Log::debug("Quenta Rew completed");
  }
  Log::debug("QuentaAds OnQuentaAdsShowComplete");
}

// Banners ---------------------------------------------------------------------------------------

void AdCalls::requestBanner(int n) {
  Log::debug("Banner Ad " + std::to_string(n) + " Req");
  const sdk::AdSize size =
      _bannerType == AdSizes::SmartBanner ? sdk::AdSize::SmartBanner : sdk::AdSize::Banner;
  auto& view = n == 1 ? bannerView1 : bannerView2;
  const std::string& unit = n == 1 ? Kestro_Banner_Android1 : Kestro_Banner_Android2;
  try {
    if (view) view->destroy();
    view = std::make_unique<sdk::BannerView>(unit, size, n == 1 ? _bannerPosition1 : _bannerPosition2);
    view->loadAd(sdk::AdRequest());
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

void AdCalls::RequestBigBanner() {
  Log::debug("Big Banner Ad Req");
  try {
    if (BigBannerView) BigBannerView->destroy();
    // This banner has a fixed size and corner; _bannerType and the two position settings do not
    // affect it.
    BigBannerView = std::make_unique<sdk::BannerView>(Kestro_Big_Banner_Android, sdk::AdSize::MediumRectangle,
                                                      sdk::AdPosition::BottomLeft);
    const Ref<AdCalls> self = this;
    PostQueue* posts = &mainThread();
    // Attached before loadAd, so an ad that loads at once is still reported.
    BigBannerView->onBannerAdLoaded = [posts, self] {
      posts->post(self, [](AdCalls& a) { a.BigBannerAdLoaded(); });
    };
    BigBannerView->loadAd(sdk::AdRequest());
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

void AdCalls::BigBannerAdLoaded() {
  Log::debug("Big Banner Ad Loaded");
  // A loaded big banner is hidden straight away and waits for showBigBanner, unlike the two
  // standard banners, which are not hidden on loading.
  if (BigBannerView) BigBannerView->hide();
  isBigBannerLoaded = true;
}

void AdCalls::showBigBanner() {
  if (isBigBannerLoaded && BigBannerView) BigBannerView->show();
}

void AdCalls::hideBigBanner() {
  if (isBigBannerLoaded && BigBannerView) BigBannerView->hide();
}

// Views not created yet, or already removed, are skipped. The second banner also depends on
// TwoBanners, even if RequestBanner2 created it.
void AdCalls::ShowBanner() {
  if (bannerView1) bannerView1->show();
  if (TwoBanners && bannerView2) bannerView2->show();
}

void AdCalls::HideBanner() {
  if (bannerView1) bannerView1->hide();
  if (TwoBanners && bannerView2) bannerView2->hide();
}

void AdCalls::RemoveBanner() {
  try {
    // Goes through pointers because a unique_ptr cannot be copied into the list. Both banners are
    // removed whatever TwoBanners says; the big banner stays.
    for (auto* view : {&bannerView1, &bannerView2}) {
      if (!*view) continue;
      (*view)->destroy();
      // The null pointer makes later ShowBanner and HideBanner calls do nothing until a banner is
      // requested again.
      view->reset();
    }
  } catch (const std::exception& e) {
    Log::debug(e.what());
  }
}

}  // namespace tc

using namespace tc;
// The strings are the names under which fields and operations are registered, separate from the
// member names, so data that uses a string depends on it staying the same. Banner type and
// positions are decoded by the codecs in AdSizes.h, which expect numbers in range. ShowRewardedAd
// is not registered; code calls it directly with its two actions.
TC_REGISTER_COMPONENT(AdCalls, {
  c.field("QuentaIdAndroid", &AdCalls::QuentaIdAndroid)
      .field("myRewPlacementId", &AdCalls::myRewPlacementId)
      .field("myIntPlacementId", &AdCalls::myIntPlacementId)
      .field("Kestro_Interstitial_Android", &AdCalls::Kestro_Interstitial_Android)
      .field("Kestro_Interstitial2_Android", &AdCalls::Kestro_Interstitial2_Android)
      .field("Kestro_Interstitial3_Android", &AdCalls::Kestro_Interstitial3_Android)
      .field("Kestro_Banner_Android1", &AdCalls::Kestro_Banner_Android1)
      .field("Kestro_Banner_Android2", &AdCalls::Kestro_Banner_Android2)
      .field("Kestro_Big_Banner_Android", &AdCalls::Kestro_Big_Banner_Android)
      .field("Kestro_Rewarded_Android", &AdCalls::Kestro_Rewarded_Android)
      .field("_bannerType", &AdCalls::_bannerType)
      .field("_bannerPosition1", &AdCalls::_bannerPosition1)
      .field("_bannerPosition2", &AdCalls::_bannerPosition2)
      .field("TestAds", &AdCalls::TestAds)
      .field("TwoBanners", &AdCalls::TwoBanners)
      .field("useConfig", &AdCalls::useConfig);
  c.op("initializeSDK", &AdCalls::initializeSDK)
      .op("showInterstitial", &AdCalls::showInterstitial)
      .op("showBigBanner", &AdCalls::showBigBanner)
      .op("hideBigBanner", &AdCalls::hideBigBanner)
      .op("HideBanner", &AdCalls::HideBanner)
      .op("ShowBanner", &AdCalls::ShowBanner)
      .op("RemoveBanner", &AdCalls::RemoveBanner)
      .op("showQuentaInterstitial", &AdCalls::showQuentaInterstitial)
      .op("showQuentaRewarded", &AdCalls::showQuentaRewarded)
      .op("RequestInterstitial1", &AdCalls::RequestInterstitial1)
      .op("RequestInterstitial2", &AdCalls::RequestInterstitial2)
      .op("RequestInterstitial3", &AdCalls::RequestInterstitial3)
      .op("CreateAndLoadRewardedAd", &AdCalls::CreateAndLoadRewardedAd)
      .op("RequestBanner1", &AdCalls::RequestBanner1)
      .op("RequestBanner2", &AdCalls::RequestBanner2)
      .op("RequestBigBanner", &AdCalls::RequestBigBanner);
})

#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/services/AdFrequencyCap.h"
#include "game/services/AdSizes.h"
#include "platform/core/Component.h"
#include "platform/sdk/AdNetworkOneTypes.h"
#include "platform/sdk/AdNetworkTwoTypes.h"
#include "platform/sdk/AdTypes.h"

namespace tc {

namespace sdk {
class InterstitialAd;
class RewardedAd;
class BannerView;
}  // namespace sdk

/// The ad manager over the two ad networks: one per process, on an object that survives scene
/// changes. The game reaches it through VorlAdHandler, except the level skip, which calls
/// ShowRewardedAd directly.
///
/// Threads: the networks call back from their own threads; every callback is moved to the main
/// thread (the engine's posts(), the first network's start-up through its main-thread executor) before
/// it touches this component, the log or an action. Those callbacks hold the manager that asked
/// weakly, so none reaches a later manager or a destroyed one. All public operations are for the
/// main thread.
class AdCalls : public Component {
 public:
  using Action = std::function<void()>;
  static inline AdCalls* instance = nullptr;

  std::shared_ptr<sdk::InterstitialAd> interstitial1, interstitial2, interstitial3;
  std::unique_ptr<sdk::BannerView> bannerView1, bannerView2, BigBannerView;
  std::shared_ptr<sdk::RewardedAd> rewardedAd;

  std::string QuentaIdAndroid;
  std::string myRewPlacementId = "Rewarded_Android";
  std::string myIntPlacementId = "Interstitial_Android";
  std::string Kestro_Interstitial_Android;
  std::string Kestro_Interstitial2_Android;
  std::string Kestro_Interstitial3_Android;
  std::string Kestro_Banner_Android1;
  std::string Kestro_Banner_Android2;
  std::string Kestro_Big_Banner_Android;
  std::string Kestro_Rewarded_Android;
  AdSizes _bannerType = AdSizes::Banner;
  sdk::AdPosition _bannerPosition1 = sdk::AdPosition::Top;
  sdk::AdPosition _bannerPosition2 = sdk::AdPosition::Top;
  bool TestAds = false;
  bool TwoBanners = false;
  /// Take the ids, placements and banner settings from the game's service settings when the
  /// object wakes (the shipped prefab); off, the scene's values stay.
  bool useConfig = true;

  /// The interstitial frequency cap, from the settings' /ads/interstitialCap whatever useConfig.
  AdFrequencyCap frequencyCap;

  bool isRewardedAdLoaded = false;
  bool isBigBannerLoaded = false;
  Action successAction;
  Action failAction;

  AdCalls();
  ~AdCalls() override;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void initializeSDK();
  /// Shows one interstitial unless the frequency cap holds it back; a capped request is, for the
  /// caller, the same as no ad to show (nothing shown, nothing waits).
  void showInterstitial();
  /// `Success` runs (on the main thread) when the first network grants the reward or the second
  /// network's rewarded placement completes, skipped or not; `Fail` runs synchronously, inside
  /// this call, when neither network can show. Otherwise neither runs. A later request replaces
  /// both actions. The frequency cap never holds a rewarded video back (the player asked for
  /// it), but a shown one starts the cap's interval as an interstitial does. A second-network
  /// video pays only when watched to its end. One shown ad pays out once: a network that reports the reward
  /// again (or a completion nobody asked for) runs nothing.
  void ShowRewardedAd(Action Success, Action Fail);
  void showBigBanner();
  void hideBigBanner();
  void HideBanner();
  void ShowBanner();
  void RemoveBanner();
  void showQuentaInterstitial();
  void showQuentaRewarded();

  void RequestInterstitial1() { requestInterstitial(1); }
  void RequestInterstitial2() { requestInterstitial(2); }
  void RequestInterstitial3() { requestInterstitial(3); }
  void CreateAndLoadRewardedAd();
  void RequestBanner1() { requestBanner(1); }
  void RequestBanner2() { requestBanner(2); }
  void RequestBigBanner();
  void BigBannerAdLoaded();
  /// initComplete's continuation, on the main thread: loads every first-network ad.
  void continueInit();
  void loadQuentaInterstitial();
  void loadQuentaRewarded();

  // The second network's listener events, delivered on the main thread.
  void OnInitializationComplete();
  void OnInitializationFailed();
  void OnQuentaAdsAdLoaded();
  void OnQuentaAdsFailedToLoad();
  void OnQuentaAdsShowFailure();
  void OnQuentaAdsShowStart();
  void OnQuentaAdsShowClick();
  /// `watched`: the video ran to its end (a skipped or unknown end pays no reward).
  void OnQuentaAdsShowComplete(const std::string& placementId, bool watched = true);

  /// The published test ids of the first network, used for every load when TestAds is set.
  static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";

 private:
  void readConfig();
  /// The cap held this interstitial back: logged, traced and counted as a no fill.
  bool capped();
  void requestInterstitial(int slot);
  void interstitialLoaded(int slot, std::shared_ptr<sdk::InterstitialAd> ad,
                          std::optional<sdk::LoadError> error);
  void rewardedLoaded(std::shared_ptr<sdk::RewardedAd> ad, std::optional<sdk::LoadError> error);
  void rewardEarned();
  void requestBanner(int banner);
  std::shared_ptr<sdk::InterstitialAd>& slot(int n);
  const std::string& slotUnit(int n) const;

  /// initializeSDK ran: until then (no consent) no network is asked for anything.
  bool started_ = false;
  /// A rewarded ad is being shown whose reward has not been paid yet.
  bool rewardOwed_ = false;
  /// Runs the success action if a reward is owed; false when it was not.
  bool payReward();
};

}  // namespace tc

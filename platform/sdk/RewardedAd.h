#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/AdRequest.h"
#include "platform/sdk/FullScreenAd.h"

namespace tc::sdk {

/// A first-network rewarded ad. The reward is granted only when the ad is watched to the end (up for
/// show_s) and the network's `reward` setting at show time is "earned".
class RewardedAd : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<LoadError>)>;

  /// As InterstitialAd::load. Throws std::logic_error when no AdNetworkOne is running.
  static void load(const std::string& unitId, const AdRequest& request, LoadCallback onLoaded);

  /// Puts the ad up. `onUserEarnedReward` runs on the network's thread when it comes down watched and
  /// rewarded (trace "reward"), just before the closed event.
  void show(std::function<void(Reward)> onUserEarnedReward);

 private:
  using FullScreenAd::FullScreenAd;
};

}  // namespace tc::sdk

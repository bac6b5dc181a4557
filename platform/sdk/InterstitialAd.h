#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/AdRequest.h"
#include "platform/sdk/FullScreenAd.h"

namespace tc::sdk {

/// A first-network interstitial: loaded once, shown once, then closed by the player or by itself.
class InterstitialAd : public FullScreenAd {
 public:
  /// Either an ad and no error, or no ad and an error.
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<LoadError>)>;

  /// Loads an ad for `unitId` (any non-empty id); `onLoaded` runs on the network's thread after load_s.
  /// Throws std::logic_error when no AdNetworkOne is running.
  static void load(const std::string& unitId, const AdRequest& request, LoadCallback onLoaded);

  /// Puts the ad up (trace "show"); it comes down through AdNetworkOne::closeCurrentAd or after show_s.
  void show();

 private:
  using FullScreenAd::FullScreenAd;
};

}  // namespace tc::sdk

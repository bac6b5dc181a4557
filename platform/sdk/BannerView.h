#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/sdk/AdNetworkOneTypes.h"
#include "platform/sdk/AdRequest.h"
#include "platform/sdk/AdTypes.h"

namespace tc::sdk {

/// A first-network banner. It shows itself as soon as an ad has loaded, unless hidden; MediumRectangle
/// views trace as format "mrec", the others as "banner". Create, use and destroy it on the main thread
/// or inside its own handlers. Handlers run on the network's thread, inside tick.
class BannerView {
 public:
  /// Throws std::logic_error when no AdNetworkOne is running.
  BannerView(const std::string& unitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  /// Loads an ad (trace "load", then "loaded"/"load_failed" after load_s). Every successful load
  /// runs onBannerAdLoaded.
  void loadAd(const AdRequest& request);
  void show();
  void hide();
  /// Takes the banner off screen for good; pending loads report nothing to it.
  void destroy();

  std::function<void()> onBannerAdLoaded;
  std::function<void(LoadError)> onBannerAdLoadFailed;

 private:
  std::uint64_t generation_ = 0;
  std::uint64_t id_ = 0;
};

}  // namespace tc::sdk

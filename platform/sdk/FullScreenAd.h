#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sdk/AdNetworkOneTypes.h"
#include "platform/sdk/AdTypes.h"

namespace tc::sdk {

/// What the first network's interstitial and rewarded ads share: one show per loaded ad.
/// Handlers run on the network's thread, inside tick; assign them before the ad can report
/// (in the load callback, or on the main thread between ticks).
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  /// True until the ad has been shown or destroyed (or its network has stopped).
  bool canShowAd() const;
  /// The ad can no longer be shown and reports nothing more to its handlers.
  void destroy();
  const std::string& adUnitId() const { return unit_; }

  /// The shown ad came down.
  std::function<void()> onAdFullScreenContentClosed;
  /// show() could not put the ad up (already shown, destroyed, or another ad is up).
  std::function<void(LoadError)> onAdFullScreenContentFailed;

 protected:
  FullScreenAd(AdFormat format, std::string unit, std::uint64_t generation)
      : format_(format), unit_(std::move(unit)), generation_(generation) {}

  /// Puts the ad up. `beforeClosed(watchedToEnd)` runs on the worker when it comes down, before the
  /// "closed" event and onAdFullScreenContentClosed.
  void present(std::function<void(bool watchedToEnd)> beforeClosed);
  bool destroyed() const;
  std::uint64_t generation() const { return generation_; }

 private:
  enum class Phase { Ready, Shown, Destroyed };
  void failShow(const std::string& why);

  const AdFormat format_;
  const std::string unit_;
  const std::uint64_t generation_;
  mutable std::mutex m_;
  Phase phase_ = Phase::Ready;
};

}  // namespace tc::sdk

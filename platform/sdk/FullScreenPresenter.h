#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sdk/AdNetworkRuntime.h"
#include "platform/sdk/AdTypes.h"

namespace tc::sdk {

/// The one full-screen ad a network can have up at a time: puts it up, closes it by itself after show_s
/// when auto-close is on, or when the player uses the close control. Thread-safe.
class FullScreenPresenter {
 public:
  /// Runs on the worker when the ad comes down; `watchedToEnd` is false when it was closed before show_s.
  using Finish = std::function<void(bool watchedToEnd)>;

  explicit FullScreenPresenter(AdNetworkRuntime& runtime) : runtime_(runtime) {}

  /// Puts an ad up now. False (and nothing happens) when another ad is up.
  bool present(AdFormat format, const std::string& unit, Finish finish);
  /// The player's close control: the ad comes down in the next tick. Does nothing when no ad is up.
  void close();
  /// The ad that is up and not closing, with its loop time up so far.
  std::optional<ShownAd> current() const;
  bool busy() const;

 private:
  void finishIfCurrent(std::uint64_t token, bool watchedToEnd);

  AdNetworkRuntime& runtime_;
  mutable std::mutex m_;
  bool up_ = false;
  bool closing_ = false;
  std::uint64_t token_ = 0;
  AdFormat format_ = AdFormat::Interstitial;
  std::string unit_;
  double shownAt_ = 0;
  double showSeconds_ = 0;
  Finish finish_;
};

}  // namespace tc::sdk

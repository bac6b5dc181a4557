#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PostQueue.h"
#include "platform/sdk/AdNetworkOneTypes.h"
#include "platform/sdk/AdNetworkRuntime.h"
#include "platform/sdk/AdTypes.h"
#include "platform/sdk/FullScreenPresenter.h"

namespace tc::sdk {

class BannerView;

/// Stand-in for the first ad network's SDK runtime: start-up, the main-thread executor's queue, the
/// full-screen overlay and the banner registry. The engine owns exactly one while it runs; the ad classes
/// (InterstitialAd, RewardedAd, BannerView, MainThreadExecutor) reach it through current(), the way a
/// real SDK's static entry points reach its runtime.
///
/// Every callback runs on the network's own thread, inside tick (see AdNetworkRuntime).
/// Loads issued before start-up has succeeded fail (code InternalError) after load_s; so do all loads
/// once start-up has failed. Ad objects must not outlive their use with this runtime: once it is gone
/// they can no longer be shown.
class AdNetworkOne {
 public:
  static constexpr int kNetwork = 1;

  /// Becomes current(). Throws std::logic_error when another one is running.
  AdNetworkOne();
  ~AdNetworkOne();
  AdNetworkOne(const AdNetworkOne&) = delete;
  AdNetworkOne& operator=(const AdNetworkOne&) = delete;

  /// The running network, or nullptr.
  static AdNetworkOne* current();

  /// Starts the network; `onComplete` runs on the network's thread after init_s with ready = !init_fails.
  /// Trace event "init" or "init_failed" when it reports. Calling again reports again; once ready it stays
  /// so.
  void initialize(std::function<void(InitStatus)> onComplete);
  bool isInitialized() const;

  // Engine side, main thread.
  /// Once a frame with the unscaled loop time: delivers what is due (see AdNetworkRuntime::tick).
  void tick(double loopTime);
  /// Where the actions handed to MainThreadExecutor go (the engine's posts(), as late work).
  void setMainThread(PostQueue* queue) {
    std::lock_guard lk(m_);
    mainThread_ = queue;
  }
  void seed(std::uint64_t seed) { runtime_.seed(seed); }
  /// See AdNetworkBehaviour::configure; throws std::invalid_argument.
  void configure(const std::string& key, const std::string& value) { runtime_.configure(key, value); }
  AdNetworkBehaviour behaviour() const { return runtime_.behaviour(); }
  void setObserver(AdObserver observer) { runtime_.setObserver(std::move(observer)); }
  /// On by default: shown ads close themselves after show_s. The windowed game turns it off.
  void setAutoClose(bool on) { runtime_.setAutoClose(on); }

  // Overlay, thread-safe.
  std::optional<ShownAd> currentFullScreenAd() const { return presenter_.current(); }
  /// Banners that have loaded and are not hidden, in creation order.
  std::vector<VisibleBanner> visibleBanners() const;
  /// The ad window's close control: the ad comes down in the next tick; a rewarded ad closed before
  /// show_s has passed grants nothing.
  void closeCurrentAd() { presenter_.close(); }
  /// The player taps the ad: trace event "click" in the next tick.
  void clickCurrentAd();

 private:
  friend class FullScreenAd;
  friend class InterstitialAd;
  friend class RewardedAd;
  friend class BannerView;
  friend class MainThreadExecutor;

  struct BannerSlot {
    BannerView* view = nullptr;
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::Top;
    bool loaded = false;
    bool hidden = false;
  };

  /// current() if it is the runtime with this generation, else nullptr.
  static AdNetworkOne* lookup(std::uint64_t generation);
  /// current(), or throws std::logic_error.
  static AdNetworkOne& require();
  std::uint64_t generation() const { return generation_; }

  /// Trace event "load" now, one fill draw, then after load_s "loaded"/"load_failed" and `done` on the
  /// worker.
  void issueLoad(AdFormat format, const std::string& unit,
                 std::function<void(std::optional<LoadError>)> done);
  void executeInUpdate(std::function<void()> action);

  std::uint64_t addBanner(BannerView* view, const std::string& unit, AdSize size, AdPosition position);
  void loadBanner(std::uint64_t id);
  void setBannerHidden(std::uint64_t id, bool hidden);
  void removeBanner(std::uint64_t id);

  std::uint64_t generation_ = 0;
  mutable std::mutex m_;
  enum class InitState { NotStarted, Ready, Failed } initState_ = InitState::NotStarted;
  PostQueue* mainThread_ = nullptr;
  std::map<std::uint64_t, BannerSlot> banners_;
  std::uint64_t nextBanner_ = 1;
  // The worker delivers only inside tick, so nothing runs into members being destroyed.
  AdNetworkRuntime runtime_{kNetwork};
  FullScreenPresenter presenter_{runtime_};
};

}  // namespace tc::sdk

#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sdk/AdNetworkRuntime.h"
#include "platform/sdk/AdNetworkTwoTypes.h"
#include "platform/sdk/AdTypes.h"
#include "platform/sdk/FullScreenPresenter.h"
#include "platform/sdk/MetaData.h"

namespace tc::sdk {

/// Stand-in for the second ad network's SDK: a game id, placements loaded and shown by id, listeners.
/// Every listener call runs on the network's own thread, inside tick (see AdNetworkRuntime); listeners
/// must outlive the calls they were handed to.
///
/// Loads issued before start-up has succeeded fail with INITIALIZE_FAILED after load_s. A shown
/// placement must be loaded again before its next show. A placement traces as "rewarded" when its id
/// contains "rewarded" (any case) and as "interstitial" otherwise, unless setPlacementFormat says else.
/// Rewarded placements end COMPLETED/SKIPPED/UNKNOWN for reward=earned/skipped/none when watched to
/// the end; interstitial placements end COMPLETED; any placement closed before show_s ends SKIPPED.
class AdNetworkTwo {
 public:
  static constexpr int kNetwork = 2;
  using InitListener = two::InitListener;
  using LoadListener = two::LoadListener;
  using ShowListener = two::ShowListener;
  using CompletionState = two::CompletionState;

  /// Becomes current(). Throws std::logic_error when another one is running.
  AdNetworkTwo();
  ~AdNetworkTwo();
  AdNetworkTwo(const AdNetworkTwo&) = delete;
  AdNetworkTwo& operator=(const AdNetworkTwo&) = delete;

  /// The running network, or nullptr.
  static AdNetworkTwo* current();

  /// Reports to `listener` after init_s; fails when init_fails is set or `gameId` is empty.
  /// Trace "init" or "init_failed" when it reports. Once initialised it stays so.
  void initialize(const std::string& gameId, bool testMode, InitListener* listener);
  bool isInitialized() const;
  /// Trace "load", one fill draw, then after load_s "loaded"/"load_failed" and the listener.
  void load(const std::string& placementId, LoadListener* listener);
  /// Shows a loaded placement: trace "show", OnShowStart in the next tick, OnShowComplete when it comes
  /// down. Not initialised, not loaded or another ad up: trace "show_failed" and OnShowFailure.
  void show(const std::string& placementId, ShowListener* listener);
  /// Merges the record's entries into those already held for its category.
  void setMetaData(const MetaData& metaData);
  /// What has been set for `category`, if anything.
  std::optional<MetaData> metaData(const std::string& category) const;
  bool testMode() const;
  void setPlacementFormat(const std::string& placementId, AdFormat format);

  // Engine side, main thread (see AdNetworkOne).
  void tick(double loopTime) { runtime_.tick(loopTime); }
  void seed(std::uint64_t seed) { runtime_.seed(seed); }
  void configure(const std::string& key, const std::string& value) { runtime_.configure(key, value); }
  AdNetworkBehaviour behaviour() const { return runtime_.behaviour(); }
  void setObserver(AdObserver observer) { runtime_.setObserver(std::move(observer)); }
  void setAutoClose(bool on) { runtime_.setAutoClose(on); }

  // Overlay, thread-safe.
  std::optional<ShownAd> currentFullScreenAd() const { return presenter_.current(); }
  void closeCurrentAd() { presenter_.close(); }
  /// The player taps the ad: trace "click" and OnShowClick in the next tick.
  void clickCurrentAd();

 private:
  AdFormat formatOf(const std::string& placementId) const;
  void failShow(const std::string& placementId, AdFormat format, ShowListener* listener, two::ShowError error,
                const std::string& message);

  mutable std::mutex m_;
  enum class InitState { NotStarted, Ready, Failed } initState_ = InitState::NotStarted;
  bool testMode_ = false;
  std::map<std::string, bool> loaded_;
  std::map<std::string, AdFormat> formats_;
  std::map<std::string, MetaData> metaData_;
  std::string shownPlacement_;
  ShowListener* shownListener_ = nullptr;
  AdNetworkRuntime runtime_{kNetwork};
  FullScreenPresenter presenter_{runtime_};
};

}  // namespace tc::sdk

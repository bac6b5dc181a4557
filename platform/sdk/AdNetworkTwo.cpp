/*
 * Simulates an ad network addressed by placement id, reporting to listener objects through events
 * queued on runtime_. A placement goes from load, which marks it in loaded_ on success, to show,
 * which spends that mark once presenter_ accepts the ad, and ends in the callback given to the
 * presenter. Failures take the same queued route, so load and show do not call a listener
 * directly. m_ guards the maps and the shown listener, and is released before a listener is
 * called.
 */
#include "platform/sdk/AdNetworkTwo.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tc::sdk {
namespace {

std::mutex gCurrentMutex;
AdNetworkTwo* gCurrent = nullptr;

// Maps the configured outcome to the state reported for an ad watched to its end. The outcome
// matters only for rewarded placements; other formats complete regardless.
two::CompletionState watchedState(AdFormat format, RewardOutcome outcome) {
  if (format != AdFormat::Rewarded) return two::CompletionState::COMPLETED;
  switch (outcome) {
    case RewardOutcome::Earned:
      return two::CompletionState::COMPLETED;
    case RewardOutcome::Skipped:
      return two::CompletionState::SKIPPED;
    case RewardOutcome::None:
      break;
  }
  return two::CompletionState::UNKNOWN;
}

}  // namespace

AdNetworkTwo::AdNetworkTwo() {
  std::lock_guard lk(gCurrentMutex);
  if (gCurrent) throw std::logic_error("the second ad network is already running");
  gCurrent = this;
}

AdNetworkTwo::~AdNetworkTwo() {
  std::lock_guard lk(gCurrentMutex);
  if (gCurrent == this) gCurrent = nullptr;
}

AdNetworkTwo* AdNetworkTwo::current() {
  std::lock_guard lk(gCurrentMutex);
  return gCurrent;
}

void AdNetworkTwo::initialize(const std::string& gameId, bool testMode, InitListener* listener) {
  const AdNetworkBehaviour b = runtime_.behaviour();
  {
    // Stored at once, whether or not the start-up later succeeds.
    std::lock_guard lk(m_);
    testMode_ = testMode;
  }
  const bool badId = gameId.empty();
  const bool fails = b.init_fails || badId;
  runtime_.schedule(b.init_s, [this, listener, fails, badId] {
    bool ready = false;
    {
      std::lock_guard lk(m_);
      // Ready is never taken back, but a failed start can be followed by a successful one.
      if (initState_ != InitState::Ready) initState_ = fails ? InitState::Failed : InitState::Ready;
      ready = initState_ == InitState::Ready;
    }
    runtime_.record(ready ? "init" : "init_failed", "", "");
    if (!listener) return;
    // Readiness is tested before the bad id, so a repeated call with an empty game id still
    // reports completion if the network is already up.
    if (ready) {
      listener->OnInitializationComplete();
    } else if (badId) {
      listener->OnInitializationFailed(two::InitializationError::INVALID_ARGUMENT, "empty game id");
    } else {
      listener->OnInitializationFailed(two::InitializationError::INTERNAL_ERROR, "start-up failed");
    }
  });
}

bool AdNetworkTwo::isInitialized() const {
  std::lock_guard lk(m_);
  return initState_ == InitState::Ready;
}

void AdNetworkTwo::load(const std::string& placementId, LoadListener* listener) {
  // Taken before the checks, so every load uses exactly one draw whatever its result.
  const bool filled = runtime_.drawFill();
  const double delay = runtime_.behaviour().load_s;
  // Fixed at issue, so a later setPlacementFormat does not change how this load is traced when it
  // reports.
  const AdFormat format = formatOf(placementId);
  runtime_.record("load", format, placementId);
  std::optional<std::pair<two::LoadError, std::string>> error;
  // An empty id outranks a network that is not ready, which outranks no fill. The start-up state
  // is read now, so a load issued too early fails even if start-up finishes before load_s has
  // passed.
  if (placementId.empty()) {
    error.emplace(two::LoadError::INVALID_ARGUMENT, "empty placement id");
  } else if (!isInitialized()) {
    error.emplace(two::LoadError::INITIALIZE_FAILED, "the network is not initialised");
  } else if (!filled) {
    error.emplace(two::LoadError::NO_FILL, "no fill");
  }
  runtime_.schedule(delay, [this, placementId, listener, format, error] {
    if (!error) {
      std::lock_guard lk(m_);
      // Marked before the listener is told, so a show called from OnAdLoaded finds the placement
      // loaded. A failed load skips this and leaves an earlier mark in place.
      loaded_[placementId] = true;
    }
    const char* why = !error                                             ? ""
                      : error->first == two::LoadError::NO_FILL          ? "no_fill"
                      : error->first == two::LoadError::INVALID_ARGUMENT ? "invalid_request"
                                                                         : "not_started";
    runtime_.record(error ? "load_failed" : "loaded", format, placementId, why);
    if (!listener) return;
    if (error) {
      listener->OnFailedToLoad(placementId, error->first, error->second);
    } else {
      listener->OnAdLoaded(placementId);
    }
  });
}

void AdNetworkTwo::show(const std::string& placementId, ShowListener* listener) {
  const AdFormat format = formatOf(placementId);
  // The checks run from the network to the placement to the screen, and the first that fails
  // decides the error the listener gets.
  if (!isInitialized()) {
    failShow(placementId, format, listener, two::ShowError::NOT_INITIALIZED,
             "the network is not initialised");
    return;
  }
  bool ready = false;
  {
    std::lock_guard lk(m_);
    auto it = loaded_.find(placementId);
    ready = it != loaded_.end() && it->second;
  }
  if (!ready) {
    failShow(placementId, format, listener, two::ShowError::NOT_READY, "the placement is not loaded");
    return;
  }
  // Read at show time, so changing the reward setting while the ad is up affects only later shows.
  // The twice setting, by contrast, is read when the ad ends.
  const RewardOutcome outcome = runtime_.behaviour().reward;
  const bool up = presenter_.present(
      format, placementId, [this, placementId, listener, format, outcome](bool watchedToEnd) {
        // Closing early gives SKIPPED whatever outcome is configured, so the reward event below
        // needs both a full watch and the Earned outcome.
        const two::CompletionState state =
            watchedToEnd ? watchedState(format, outcome) : two::CompletionState::SKIPPED;
        if (format == AdFormat::Rewarded && state == two::CompletionState::COMPLETED) {
          runtime_.record("reward", format, placementId);
        }
        runtime_.record("closed", format, placementId);
        {
          std::lock_guard lk(m_);
          // Cleared before the listener runs, so a show started from OnShowComplete does not have
          // its own entry wiped by the ad that just ended.
          shownListener_ = nullptr;
          shownPlacement_.clear();
        }
        if (listener) listener->OnShowComplete(placementId, state);
        if (listener && runtime_.behaviour().twice) listener->OnShowComplete(placementId, state);
      });
  // A refusal returns before the loaded mark is spent, so the placement can be shown later without
  // another load.
  if (!up) {
    failShow(placementId, format, listener, two::ShowError::ALREADY_SHOWING, "another ad is up");
    return;
  }
  {
    std::lock_guard lk(m_);
    loaded_[placementId] = false;
    shownListener_ = listener;
    shownPlacement_ = placementId;
  }
  runtime_.record("show", format, placementId);
  runtime_.schedule(0, [listener, placementId] {
    if (listener) listener->OnShowStart(placementId);
  });
}

// The event is recorded right away but the listener hears of it through the queue, so it is never
// called from inside show. Id and message are captured by value because the caller's strings may
// be gone by then.
void AdNetworkTwo::failShow(const std::string& placementId, AdFormat format, ShowListener* listener,
                            two::ShowError error, const std::string& message) {
  runtime_.record("show_failed", format, placementId);
  runtime_.schedule(0, [listener, placementId, error, message] {
    if (listener) listener->OnShowFailure(placementId, error, message);
  });
}

void AdNetworkTwo::clickCurrentAd() {
  auto shown = presenter_.current();
  if (!shown) return;
  ShowListener* listener = nullptr;
  {
    std::lock_guard lk(m_);
    // Picked up at the time of the tap, because the ad may end and clear shownListener_ before the
    // event is delivered.
    listener = shownListener_;
  }
  runtime_.schedule(0, [this, listener, format = shown->format, placementId = shown->unit] {
    runtime_.record("click", format, placementId);
    if (listener) listener->OnShowClick(placementId);
  });
}

void AdNetworkTwo::setMetaData(const MetaData& metaData) {
  std::lock_guard lk(m_);
  // A category already present keeps its record, and the new entries are then set on it one by
  // one.
  auto [it, inserted] = metaData_.try_emplace(metaData.category(), metaData.category());
  for (const auto& [key, value] : metaData.entries()) it->second.set(key, value);
}

std::optional<MetaData> AdNetworkTwo::metaData(const std::string& category) const {
  std::lock_guard lk(m_);
  auto it = metaData_.find(category);
  if (it == metaData_.end()) return std::nullopt;
  // Returns a copy, which the caller can read without holding m_.
  return it->second;
}

bool AdNetworkTwo::testMode() const {
  std::lock_guard lk(m_);
  return testMode_;
}

void AdNetworkTwo::setPlacementFormat(const std::string& placementId, AdFormat format) {
  std::lock_guard lk(m_);
  formats_[placementId] = format;
}

// A format set explicitly for the id wins. Otherwise the id is lowercased and searched, so
// "Main_Rewarded" gives Rewarded and "level_end" gives Interstitial.
AdFormat AdNetworkTwo::formatOf(const std::string& placementId) const {
  {
    std::lock_guard lk(m_);
    auto it = formats_.find(placementId);
    if (it != formats_.end()) return it->second;
  }
  std::string lower = placementId;
  // The character goes in as unsigned char because std::tolower is undefined for negative values,
  // which a plain char may hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("rewarded") != std::string::npos ? AdFormat::Rewarded : AdFormat::Interstitial;
}

}  // namespace tc::sdk

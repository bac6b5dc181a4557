#pragma once

#include <string>

/// The second ad network's result codes and listener interfaces. Listener calls come from the
/// network's own thread, inside AdNetworkTwo::tick.
namespace tc::sdk::two {

enum class InitializationError { INTERNAL_ERROR, INVALID_ARGUMENT };
enum class LoadError { INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL };
enum class ShowError { NOT_INITIALIZED, NOT_READY, ALREADY_SHOWING, INTERNAL_ERROR };
/// How a shown placement ended: watched to the end, closed early, or not known.
enum class CompletionState { COMPLETED, SKIPPED, UNKNOWN };

class InitListener {
 public:
  virtual ~InitListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void OnAdLoaded(const std::string& placementId) = 0;
  virtual void OnFailedToLoad(const std::string& placementId, LoadError error,
                              const std::string& message) = 0;
};

class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void OnShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
  virtual void OnShowStart(const std::string& placementId) = 0;
  virtual void OnShowClick(const std::string& placementId) = 0;
  virtual void OnShowComplete(const std::string& placementId, CompletionState state) = 0;
};

}  // namespace tc::sdk::two

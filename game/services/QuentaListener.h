#pragma once
#include <atomic>
#include <string>

#include "platform/sdk/AdNetworkTwoTypes.h"

namespace tc {

class PostQueue;

/// The ad manager's listener for the second ad network. The network calls it from its own
/// thread; it only hands each event to the main thread, where the live ad manager (if any)
/// handles it. It lives for the whole process, so the network can never call a freed listener.
class QuentaListener : public sdk::two::InitListener,
                       public sdk::two::LoadListener,
                       public sdk::two::ShowListener {
 public:
  static QuentaListener& shared();
  /// Main thread: where the events go (the running engine's posts()); set before the listener
  /// is handed to the network.
  void postTo(PostQueue& queue) { posts_ = &queue; }

  void OnInitializationComplete() override;
  void OnInitializationFailed(sdk::two::InitializationError error, const std::string& message) override;
  void OnAdLoaded(const std::string& placementId) override;
  void OnFailedToLoad(const std::string& placementId, sdk::two::LoadError error,
                      const std::string& message) override;
  void OnShowFailure(const std::string& placementId, sdk::two::ShowError error,
                     const std::string& message) override;
  void OnShowStart(const std::string& placementId) override;
  void OnShowClick(const std::string& placementId) override;
  void OnShowComplete(const std::string& placementId, sdk::two::CompletionState state) override;

 private:
  template <class F>
  void toMainThread(F handle);
  std::atomic<PostQueue*> posts_ = nullptr;
};

}  // namespace tc

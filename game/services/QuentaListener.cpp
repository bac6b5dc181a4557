/*
 * Wraps each callback of the network's listener interfaces in a small closure on the queue given
 * to postTo; the closure later calls the matching AdCalls method. Error codes and messages stop
 * here, and only OnShowComplete passes its placement id on.
 */
#include "game/services/QuentaListener.h"

#include "game/services/AdCalls.h"
#include "platform/core/PostQueue.h"

namespace tc {

template <class F>
void QuentaListener::toMainThread(F handle) {
  // Without a queue the event is dropped. The pointer is atomic because the network's thread reads
  // what the main thread sets.
  if (PostQueue* q = posts_.load())
    q->post([handle] {
      // Looked up when the closure runs, since the manager may come or go after posting.
      if (AdCalls* a = AdCalls::instance) handle(*a);
    });
}

QuentaListener& QuentaListener::shared() {
  static QuentaListener listener;
  return listener;
}

void QuentaListener::OnInitializationComplete() {
  toMainThread([](AdCalls& a) { a.OnInitializationComplete(); });
}

void QuentaListener::OnInitializationFailed(sdk::two::InitializationError, const std::string&) {
  toMainThread([](AdCalls& a) { a.OnInitializationFailed(); });
}

void QuentaListener::OnAdLoaded(const std::string&) {
  toMainThread([](AdCalls& a) { a.OnQuentaAdsAdLoaded(); });
}

void QuentaListener::OnFailedToLoad(const std::string&, sdk::two::LoadError, const std::string&) {
  toMainThread([](AdCalls& a) { a.OnQuentaAdsFailedToLoad(); });
}

void QuentaListener::OnShowFailure(const std::string&, sdk::two::ShowError, const std::string&) {
  toMainThread([](AdCalls& a) { a.OnQuentaAdsShowFailure(); });
}

void QuentaListener::OnShowStart(const std::string&) {
  toMainThread([](AdCalls& a) { a.OnQuentaAdsShowStart(); });
}

void QuentaListener::OnShowClick(const std::string&) {
  toMainThread([](AdCalls& a) { a.OnQuentaAdsShowClick(); });
}

void QuentaListener::OnShowComplete(const std::string& placementId, sdk::two::CompletionState state) {
  const bool watched = state == sdk::two::CompletionState::COMPLETED;
  // The id is captured by value because the closure outlives this call's reference.
  toMainThread([placementId, watched](AdCalls& a) { a.OnQuentaAdsShowComplete(placementId, watched); });
}

}  // namespace tc

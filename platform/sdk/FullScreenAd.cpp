/*
 * Runs the single show of a full-screen ad. present moves the phase from Ready to Shown, hands the
 * ad to the network's presenter and reports the close when it comes down, while failShow reports a
 * refused show. m_ guards the phase and is released before the presenter or a handler is called,
 * so a handler may call back into the ad.
 */
#include "platform/sdk/FullScreenAd.h"

#include "platform/sdk/AdNetworkOne.h"

namespace tc::sdk {

bool FullScreenAd::canShowAd() const {
  std::lock_guard lk(m_);
  return phase_ == Phase::Ready && AdNetworkOne::lookup(generation_);
}

void FullScreenAd::destroy() {
  std::lock_guard lk(m_);
  phase_ = Phase::Destroyed;
}

bool FullScreenAd::destroyed() const {
  std::lock_guard lk(m_);
  return phase_ == Phase::Destroyed;
}

void FullScreenAd::present(std::function<void(bool)> beforeClosed) {
  AdNetworkOne* net = AdNetworkOne::lookup(generation_);
  if (!net) return;  // its network has stopped: nobody left to report to
  Phase before = Phase::Ready;
  {
    std::lock_guard lk(m_);
    before = phase_;
    // Claimed under the lock, so that of two simultaneous calls just one goes on to the presenter.
    if (before == Phase::Ready) phase_ = Phase::Shown;
  }
  if (before != Phase::Ready) {
    failShow(before == Phase::Destroyed ? "the ad was destroyed" : "the ad was already shown");
    return;
  }
  // Keeps the ad alive until it comes down, even if the caller drops its pointer.
  auto self = shared_from_this();
  AdNetworkRuntime& rt = net->runtime_;
  const bool up = net->presenter_.present(format_, unit_, [self, &rt, beforeClosed](bool watchedToEnd) {
    if (beforeClosed) beforeClosed(watchedToEnd);
    rt.record("closed", self->format_, self->unit_);
    // destroyed() is asked before each run, so a first handler that destroys the ad prevents the
    // second.
    for (int i = rt.behaviour().twice ? 2 : 1; i > 0; --i)
      if (!self->destroyed() && self->onAdFullScreenContentClosed) self->onAdFullScreenContentClosed();
  });
  if (!up) {
    {
      std::lock_guard lk(m_);
      // A destroy() made in the meantime must stay final, so only Shown goes back to Ready.
      if (phase_ == Phase::Shown) phase_ = Phase::Ready;
    }
    failShow("another ad is up");
    return;
  }
  rt.record("show", format_, unit_);
}

void FullScreenAd::failShow(const std::string& why) {
  AdNetworkOne* net = AdNetworkOne::lookup(generation_);
  if (!net) return;
  net->runtime_.record("show_failed", format_, unit_);
  auto self = shared_from_this();
  net->runtime_.schedule(0, [self, why] {
    if (!self->destroyed() && self->onAdFullScreenContentFailed) {
      self->onAdFullScreenContentFailed(LoadError{LoadError::NotReady, why});
    }
  });
}

}  // namespace tc::sdk

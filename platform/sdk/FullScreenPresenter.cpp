/*
 * Manages a single slot for a full-screen ad. present fills it and schedules the automatic end,
 * and close schedules an end for the next tick; both end in finishIfCurrent, which empties the
 * slot and runs the finish callback.
 */
#include "platform/sdk/FullScreenPresenter.h"

#include <utility>

namespace tc::sdk {

bool FullScreenPresenter::present(AdFormat format, const std::string& unit, Finish finish) {
  const double now = runtime_.now();
  const double showSeconds = runtime_.behaviour().show_s;
  std::uint64_t token = 0;
  {
    std::lock_guard lk(m_);
    if (up_) return false;
    up_ = true;
    closing_ = false;
    token = ++token_;
    format_ = format;
    unit_ = unit;
    shownAt_ = now;
    showSeconds_ = showSeconds;
    finish_ = std::move(finish);
  }
  runtime_.schedule(showSeconds, [this, token] {
    if (runtime_.autoClose()) finishIfCurrent(token, true);
  });
  return true;
}

void FullScreenPresenter::close() {
  const double now = runtime_.now();
  std::uint64_t token = 0;
  bool watched = false;
  {
    std::lock_guard lk(m_);
    if (!up_ || closing_) return;
    // A repeated close is now ignored, but up_ stays true, so present keeps refusing until the ad
    // is down.
    closing_ = true;
    token = token_;
    // With show_s at 5, closing after 3 seconds counts as unwatched and closing at exactly 5 as
    // watched.
    watched = now - shownAt_ >= showSeconds_;
  }
  runtime_.schedule(0, [this, token, watched] { finishIfCurrent(token, watched); });
}

std::optional<ShownAd> FullScreenPresenter::current() const {
  const double now = runtime_.now();
  std::lock_guard lk(m_);
  if (!up_ || closing_) return std::nullopt;
  return ShownAd{runtime_.network(), format_, unit_, now - shownAt_};
}

bool FullScreenPresenter::busy() const {
  std::lock_guard lk(m_);
  return up_;
}

void FullScreenPresenter::finishIfCurrent(std::uint64_t token, bool watchedToEnd) {
  Finish finish;
  {
    std::lock_guard lk(m_);
    // A timer can outlive its ad: when the timer of show 1 fires during show 2, token 1 differs
    // from token_ 2 and the newer ad stays up.
    if (!up_ || token != token_) return;
    up_ = false;
    closing_ = false;
    finish = std::move(finish_);
    finish_ = nullptr;
  }
  // Called without the lock and with the slot already free, so the callback may present another
  // ad.
  if (finish) finish(watchedToEnd);
}

}  // namespace tc::sdk

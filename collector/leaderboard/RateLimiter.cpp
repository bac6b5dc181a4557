/*
 * Counts requests per key in a window that all keys share.
 */
#include "collector/leaderboard/RateLimiter.h"

namespace tc::collector::leaderboard {

int RateLimiter::take(const std::string& key, std::chrono::steady_clock::time_point now) {
  if (most_ <= 0) return 0;
  std::lock_guard lk(m_);
  if (now - windowStart_ >= window_) {
    windowStart_ = now;
    counts_.clear();
  }
  int& n = counts_[key];
  if (n < most_) {
    ++n;
    return 0;
  }
  // The cast cuts off fractions, so one is added: 2.5 s left gives 3, and a refusal never returns
  // 0.
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(windowStart_ + window_ - now).count();
  return static_cast<int>(left) + 1;
}

}  // namespace tc::collector::leaderboard

#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tc::collector::leaderboard {

/// At most `most` requests per key (an install, an address) in each fixed window; the counts are
/// dropped whole when a window ends, so the memory is bounded by one window's keys. `most` 0:
/// no limit.
class RateLimiter {
 public:
  RateLimiter(int most, std::chrono::seconds window) : most_(most), window_(window) {}

  /// 0 when the request may go ahead (and is counted), else the seconds until the window ends
  /// (for Retry-After).
  int take(const std::string& key,
           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

 private:
  int most_;
  std::chrono::seconds window_;
  std::mutex m_;
  std::chrono::steady_clock::time_point windowStart_{};
  std::unordered_map<std::string, int> counts_;
};

}  // namespace tc::collector::leaderboard

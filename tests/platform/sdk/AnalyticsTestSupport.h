/*
 * Gives the analytics tests their shared fixtures: fixed credentials, a store for log lines, a
 * polling wait and two ways to build a multiset of event ids. One builds the ids a test expects,
 * the other picks the design ids out of collected JSON events. Because both are multisets,
 * comparing them also catches an event that arrived twice.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/AnalyticsService.h"
#include "support/TempDir.h"

namespace tc::sdk::test {

inline constexpr char kGameKey[] = "game-key-1";
inline constexpr char kSecret[] = "s3cr3t-K3y-never-in-logs";

using tc::test::TempDir;

/// Thread-safe store of the service's log lines.
class LogLines {
 public:
  // The returned function keeps a plain pointer to this object, so the LogLines must outlive
  // whatever still logs through it.
  AnalyticsService::LogSink sink() {
    return [this](const std::string& line) {
      std::lock_guard lk(m_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lk(m_);
    return lines_;
  }
  std::size_t containing(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& l : lines()) n += l.find(text) != std::string::npos;
    return n;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

/// The design event ids among `events`.
inline std::multiset<std::string> designIds(const std::vector<nlohmann::json>& events) {
  std::multiset<std::string> out;
  for (const auto& e : events) {
    if (e.value("category", "") == "design") out.insert(e.value("event_id", ""));
  }
  return out;
}

/// Polls until `done` holds or `timeout` passes.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tried before the clock is read, so even a zero timeout gives it one chance.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline std::multiset<std::string> numbered(const std::string& prefix, int from, int to) {
  std::multiset<std::string> out;
  for (int i = from; i < to; ++i) out.insert(prefix + std::to_string(i));
  return out;
}

}  // namespace tc::sdk::test

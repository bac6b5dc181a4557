#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/AdNetworkBehaviour.h"
#include "platform/sdk/AdTypes.h"
#include "platform/sdk/SdkWorker.h"

namespace tc::sdk {

/// What both stand-in networks share: loop-time clock, the queue of events due later, the worker thread
/// that delivers them, the behaviour settings, the seeded fill draws and the observer.
///
/// Determinism: time is the loop time handed to tick, never the wall clock. tick delivers the events that
/// were due and queued before it started, in due-time then issue order, each on the worker while the
/// calling thread waits; an event queued during a tick waits for the next tick even if it is due already.
/// Thread-safe, except that setObserver and tick belong to the engine's main thread.
class AdNetworkRuntime {
 public:
  explicit AdNetworkRuntime(int network);

  int network() const { return network_; }

  void setObserver(AdObserver observer);
  void seed(std::uint64_t seed);
  void configure(const std::string& key, const std::string& value);
  AdNetworkBehaviour behaviour() const;
  /// On: a shown full-screen ad closes itself after show_s (headless runs). Off: it stays up until closed.
  void setAutoClose(bool on);
  bool autoClose() const;

  /// Loop time of the latest tick, in seconds (0 before the first).
  double now() const;
  /// One draw from the seeded generator: true when a load fills at the current fill rate.
  bool drawFill();

  /// Notes an event for the observer; the observer hears it in tick, in the order of record calls.
  void record(const char* event, const char* format, const std::string& unit, const char* detail = "");
  void record(const char* event, AdFormat format, const std::string& unit, const char* detail = "") {
    record(event, formatName(format), unit, detail);
  }
  /// Runs `deliver` on the worker in the first tick at least `delay` seconds after now().
  void schedule(double delay, std::function<void()> deliver);

  /// Main thread, once a frame: advances the clock to `loopTime` (unscaled) and delivers what is due.
  /// An exception thrown by a callback is rethrown here.
  void tick(double loopTime);

  bool onWorkerThread() const { return worker_.onWorkerThread(); }

 private:
  struct Record {
    std::string event, format, unit, detail;
  };
  void flushRecords();

  const int network_;
  mutable std::mutex m_;
  AdNetworkBehaviour behaviour_;
  bool autoClose_ = true;
  double now_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> queue_;
  std::vector<Record> records_;
  std::mt19937_64 rng_{0};
  AdObserver observer_;
  SdkWorker worker_;  // last: its thread stops before the queue it may be delivering from goes away
};

}  // namespace tc::sdk

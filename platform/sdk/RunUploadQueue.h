#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wire/LeaderboardWire.h"

namespace tc::sdk {

/// Leaderboard runs waiting to reach the server. Each run is one file in the queue folder
/// (`<id>.run`, the submission's body as sent), written durably before enqueue() returns, so a
/// crash or a quit loses no run handed over, and runs left by earlier sittings are sent too. A
/// worker thread posts them oldest first to `<base>/v1/runs`, signed as analytics batches are, and
/// never on the caller's thread.
///
/// A run leaves the queue only on a whole 2xx answer whose run status names its id (delivered), or
/// on 400, 401 or 413 (refused for good: sending it again cannot succeed). Anything else (no
/// answer, a cut answer, another id, 5xx, 429) is retried with exponential backoff, at least as
/// long as a 429/503 answer's Retry-After (capped at an hour). clear() stops everything and
/// deletes the folder's runs. The secret key is never logged or stored.
class RunUploadQueue {
 public:
  using LogSink = std::function<void(const std::string& line)>;

  /// The fate of one posted run, as reported to the game.
  struct Outcome {
    std::string id;
    bool delivered = false;  ///< the server took it in (status holds its state)
    bool refused = false;    ///< dropped for good (httpStatus says why)
    long httpStatus = 0;
    wire::board::RunStatus status;
  };

  /// `baseUrl` is the server's address without a path ("http://host:port"); `dir` the queue folder.
  RunUploadQueue(std::filesystem::path dir, std::string baseUrl, std::string gameKey, std::string secretKey);
  /// Stops the worker; a post in flight is aborted and its run stays queued.
  ~RunUploadQueue();
  RunUploadQueue(const RunUploadQueue&) = delete;
  RunUploadQueue& operator=(const RunUploadQueue&) = delete;

  /// Before start().
  void setBackoff(std::chrono::milliseconds initial, std::chrono::milliseconds cap);
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  /// Thread-safe sink for diagnostic lines (called from the worker).
  void setLogSink(LogSink sink) { sink_ = std::move(sink); }

  /// Reads the runs left in the folder and starts the worker. A second call does nothing.
  void start();
  /// Stores the run and wakes the worker. False (and `error`) when it cannot be stored: the run
  /// is then not queued. A run over the wire's size cap is refused here, unsent.
  bool enqueue(const wire::board::Submission& run, std::string& error);
  /// Stops any post in flight and deletes every queued run, in memory and on disk.
  void clear();

  std::size_t pending() const;
  /// Posts made so far (each attempt counts).
  std::uint64_t attempts() const { return attempts_.load(); }
  /// The outcomes since the last call, oldest first.
  std::vector<Outcome> takeOutcomes();
  /// Waits until the queue is empty or `timeout` has passed; true when empty.
  bool waitUntilEmpty(std::chrono::milliseconds timeout);

  /// Whether `id` may name a queued run (and its file): 1..kMaxIdBytes of letters, digits, '-', '_'.
  static bool validId(const std::string& id);

 private:
  struct Item {
    std::string id, body;
  };
  void run();
  void scan();
  std::chrono::milliseconds backoff(long status, bool hasRetryAfter, std::chrono::seconds retryAfter);
  void log(const std::string& line) const;
  std::filesystem::path fileOf(const std::string& id) const { return dir_ / (id + ".run"); }

  std::filesystem::path dir_;
  std::string runsUrl_, gameKey_, secretKey_;
  std::chrono::milliseconds connect_{10000}, total_{30000};
  std::chrono::milliseconds backoffInitial_{1000}, backoffCap_{60000};
  LogSink sink_;

  mutable std::mutex m_;
  std::condition_variable wake_, idle_;
  std::deque<Item> items_;
  std::vector<Outcome> outcomes_;
  std::uint64_t generation_ = 0;  ///< moves on at every clear(): a post begun before it is void
  bool started_ = false, stop_ = false, posting_ = false;
  int failures_ = 0;
  std::chrono::steady_clock::time_point nextAttempt_{};
  std::atomic<bool> abort_{false};
  std::atomic<std::uint64_t> attempts_{0};
  std::thread worker_;
};

}  // namespace tc::sdk

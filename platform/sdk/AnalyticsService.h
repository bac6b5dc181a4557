#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/sdk/AnalyticsEvent.h"
#include "platform/sdk/AnalyticsJournal.h"
#include "platform/sdk/InstallId.h"
#include "platform/wire/AnalyticsWire.h"

namespace tc::sdk {

class AnalyticsUploader;

/// Stand-in for the analytics SDK. Events are accepted once initialize() has run and consent is given;
/// before that they are discarded. Each accepted event gets a unique id (session id + sequence) and is
/// appended to a journal on disk and synced before the add returns, so a crash loses nothing handed
/// over. When that write fails (a full disk) the event stays in memory and is written as soon as
/// the disk takes it again; the old queue is read on the worker thread, never the caller's. A worker thread
/// posts batches of up to 50 events (and the wire format's body limit), oldest first, to the endpoint and
/// removes them only after a 2xx answer; failures are retried with exponential backoff (1 s doubling to 60 s)
/// and at least as long as a 429/503 answer's Retry-After. Delivery is at least once: the collector drops
/// duplicates by id. The queue holds at most maxQueue events; past that the oldest are dropped and counted,
/// as is an event too large for any upload. Without an endpoint the queue is only kept. The secret key is
/// never logged, stored in the journal or handed out. Add operations are for the main thread; the counters
/// are thread-safe.
///
/// Every accepted event carries the installation's anonymous id (see InstallId; kept as
/// `<dataDir>/analytics/install_id`, deleted when consent is withdrawn, so a later consent makes a
/// new one), the build's version and the platform. beginSession() opens a session with a
/// session_start (once a session); endSession() closes it with its length in wall-clock seconds
/// (a session never begun sends no end). A failed upload is reported as an error event
/// ("upload_failed") once per streak of failures.
class AnalyticsService {
 public:
  using LogSink = std::function<void(const std::string& line)>;
  static constexpr std::size_t kDefaultMaxQueue = 10000;
  static constexpr std::size_t kBatchSize = wire::kMaxBatchEvents;

  AnalyticsService();
  /// Stops the worker; an upload in flight is aborted and its events stay queued.
  ~AnalyticsService();
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // Settings, before initialize(); later calls are ignored (and logged).
  /// `endpointUrl` empty: no uploads. Otherwise it must be http:// or https://, else std::invalid_argument.
  /// `dataDir` empty: the queue lives in memory only.
  void configure(const std::string& gameKey, const std::string& secretKey, const std::string& endpointUrl,
                 const std::filesystem::path& dataDir);
  /// Diagnostic lines (plain text); called from the service's threads, so it must be thread-safe.
  void setLogSink(LogSink sink);
  void setMaxQueue(std::size_t maxEvents);
  void setBackoff(std::chrono::milliseconds initial, std::chrono::milliseconds cap);
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
  /// Replaces the queue file's write call (tests inject a full disk with it).
  void setJournalWriterForTest(AnalyticsJournal::Writer writer);
  /// The build's version and platform, put on every event.
  void setBuildInfo(const std::string& version, const std::string& platform);

  /// Reads the journal (events left by earlier runs are sent too) and starts the worker. Repeats are
  /// harmless.
  void initialize();
  /// Without consent nothing is queued or sent; events already queued wait on disk. Withdrawing a
  /// consent that was given deletes the install id and closes the session.
  void setConsent(bool granted);

  void addDesignEvent(const std::string& eventId);
  void addProgressionEvent(ProgressionStatus status, const std::string& progression1,
                           const std::string& progression2, int score, const std::string& reason = {});
  void addAdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement);
  /// `kind`: what failed, a short code; `detail`: a short code of why (never an address or a secret).
  void addErrorEvent(const std::string& kind, const std::string& detail = {});
  /// Queues a session_start, unless this session has one (or nothing may be queued yet).
  void beginSession();
  /// Queues a session_end event and starts a new session (new session id).
  void endSession();

  std::size_t pendingCount() const;
  std::uint64_t droppedCount() const;
  std::string sessionId() const;
  /// The install id events carry now; empty before the first accepted event.
  std::string installId() const;
  /// Waits until the queue is empty or `timeout` has passed; true when empty. For the game's exit:
  /// returns at once when nothing can be sent (no endpoint, no consent).
  bool waitUntilSent(std::chrono::milliseconds timeout);
  /// Waits until the queue is empty or `timeout` has passed; true when empty. Does not skip backoff.
  bool flushForTest(std::chrono::milliseconds timeout);

 private:
  void enqueue(wire::Event event);
  /// Lock held: stamps and queues one event; `problem` set when it could not be kept.
  void enqueueLocked(wire::Event event, std::string& problem);
  void run();
  /// Reads the queue left by earlier runs (without holding the lock) and puts its events first.
  void scanJournal(std::unique_lock<std::mutex>& lk);
  /// Writes the events and removals that are not in the file yet; false (and `problem` set on
  /// the first failure of a streak) when the write failed. Lock held.
  bool writeUnwritten(std::string& problem);
  void dropOldest();
  void startSession();
  void log(const std::string& line) const;
  std::chrono::milliseconds backoffAfterFailure(long status, std::chrono::seconds retryAfter,
                                                bool hasRetryAfter);

  LogSink sink_;
  std::string gameKey_, secretKey_, endpoint_;
  std::filesystem::path dataDir_;
  std::chrono::milliseconds connectTimeout_{10000}, totalTimeout_{30000};

  mutable std::mutex m_;
  std::condition_variable wake_;  // the worker waits on it
  std::condition_variable idle_;  // flushForTest waits on it
  bool initialized_ = false;
  bool consent_ = false;
  bool stop_ = false;
  std::size_t maxQueue_ = kDefaultMaxQueue;
  std::chrono::milliseconds backoffInitial_{1000}, backoffCap_{60000};
  int failures_ = 0;
  std::chrono::steady_clock::time_point nextAttempt_{};
  std::deque<AnalyticsJournal::Entry> pending_;
  std::uint64_t dropped_ = 0;
  std::string session_;
  std::uint64_t seq_ = 0;
  std::chrono::system_clock::time_point sessionStart_{};
  bool sessionOpen_ = false;  ///< a session_start of this session is queued
  InstallId installId_;
  std::string buildVersion_, platform_;
  std::unique_ptr<AnalyticsJournal> journal_;
  AnalyticsJournal::Writer journalWriter_;
  std::size_t journalScanLength_ = 0;  ///< the old queue's length when it was attached
  bool journalScanDue_ = false;
  // Not in the file yet (the write failed, or the disk is full): written once there is room.
  std::unordered_set<std::string> unwritten_;
  std::vector<std::string> unwrittenRemovals_;
  bool journalFailing_ = false;
  std::chrono::steady_clock::time_point journalRetryAt_{};
  std::uint64_t droppedAtFailure_ = 0;
  std::unique_ptr<AnalyticsUploader> uploader_;
  std::atomic<bool> abort_{false};
  std::thread worker_;
};

}  // namespace tc::sdk

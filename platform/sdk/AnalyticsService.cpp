#include "platform/sdk/AnalyticsService.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <unordered_set>

#include "platform/sdk/AnalyticsUploader.h"
#include "platform/wire/AnalyticsWire.h"

namespace tc::sdk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A Retry-After is honoured up to this long; a longer one is treated as this.
constexpr std::chrono::seconds kMaxRetryAfter{600};
// The journal is rewritten once it holds this many lines more than twice the live events.
constexpr std::size_t kCompactSlack = 1000;

// libcurl's global set-up must run once per process, however many services are constructed.
std::once_flag gCurlInit;

// Process id and clock are mixed into the second half, so two processes still differ should the
// random source repeat itself.
std::string newSessionId() {
  std::random_device rd;
  const std::uint64_t a = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  const std::uint64_t b = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          ((static_cast<std::uint64_t>(rd())) << 8);
  // Two 64-bit values of 16 hex digits each, plus the terminator: 33 bytes.
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return buf;
}

// Wall-clock time, because the steady Clock used for the waits has no relation to the calendar.
std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The session starts here, so sessionId() has a value even before initialize().
AnalyticsService::AnalyticsService() {
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  startSession();
}

// The join must finish before the members go, since run() uses the lock, the journal and the
// uploader until it returns. When initialize() never ran there is no thread to join.
AnalyticsService::~AnalyticsService() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  // Atomic and set outside the lock: the transfer polls it while the worker does not hold m_, and
  // gives up early instead of running to its timeout.
  abort_ = true;
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void AnalyticsService::configure(const std::string& gameKey, const std::string& secretKey,
                                 const std::string& endpointUrl, const std::filesystem::path& dataDir) {
  {
    std::lock_guard lk(m_);
    if (!initialized_) {
      if (!endpointUrl.empty() && !AnalyticsUploader::acceptedUrl(endpointUrl)) {
        throw std::invalid_argument("analytics endpoint must be an http:// or https:// address");
      }
      gameKey_ = gameKey;
      secretKey_ = secretKey;
      endpoint_ = endpointUrl;
      dataDir_ = dataDir;
      installId_ =
          InstallId(dataDir.empty() ? std::filesystem::path() : dataDir / "analytics" / "install_id");
      return;
    }
  }
  log("analytics: settings changed after start-up are ignored");
}

void AnalyticsService::setLogSink(LogSink sink) {
  std::lock_guard lk(m_);
  if (!initialized_) sink_ = std::move(sink);
}

// At least 1, because enqueue() drops from the front while the size is not below the limit, and
// with 0 it would pop an empty queue. A lower limit takes effect when the next event is queued,
// not here.
void AnalyticsService::setMaxQueue(std::size_t maxEvents) {
  std::lock_guard lk(m_);
  maxQueue_ = std::max<std::size_t>(1, maxEvents);
}

// The delay starts at 1 ms or more, as doubling zero would retry without a pause. The cap is never
// below the start: 500 ms with a cap of 200 ms gives 500 for both.
void AnalyticsService::setBackoff(milliseconds initial, milliseconds cap) {
  std::lock_guard lk(m_);
  backoffInitial_ = std::max(milliseconds(1), initial);
  backoffCap_ = std::max(backoffInitial_, cap);
}

// Kept for the journal that initialize() will create, and also handed to one that is already open.
void AnalyticsService::setJournalWriterForTest(AnalyticsJournal::Writer writer) {
  std::lock_guard lk(m_);
  journalWriter_ = writer;
  if (journal_) journal_->setWriter(std::move(writer));
}

void AnalyticsService::setBuildInfo(const std::string& version, const std::string& platform) {
  std::lock_guard lk(m_);
  buildVersion_ = version;
  platform_ = platform;
}

// The uploader gets its copy of these values in initialize(), so a later change would not reach
// it.
void AnalyticsService::setTimeouts(milliseconds connect, milliseconds total) {
  std::lock_guard lk(m_);
  if (initialized_) return;
  connectTimeout_ = connect;
  totalTimeout_ = total;
}

// Messages are collected under the lock and logged after it is released, so a sink may call back
// into the service.
void AnalyticsService::initialize() {
  std::vector<std::string> lines;
  {
    std::lock_guard lk(m_);
    if (initialized_) return;
    initialized_ = true;
    if (dataDir_.empty()) {
      lines.push_back("analytics: no data folder; the queue is kept in memory only");
    } else {
      // Only the append side opens here (quick, and it refuses a FIFO or device without
      // waiting on it); the old queue is read on the worker, so that a large queue never holds
      // up the frame. Events added meanwhile are appended behind the old ones as usual.
      journal_ = std::make_unique<AnalyticsJournal>(dataDir_ / "analytics" / "queue.jsonl");
      if (journalWriter_) journal_->setWriter(journalWriter_);
      try {
        // The length marks the end of the old queue. Later appends lie beyond it and are already
        // in pending_, so the scan need not read them.
        journalScanLength_ = journal_->attach();
        journalScanDue_ = true;
      } catch (const std::exception& e) {
        lines.push_back(std::string("analytics: queue file unusable, kept in memory only: ") + e.what());
        // With journal_ null, the later checks take the memory-only path.
        journal_.reset();
      }
    }
    // Without an endpoint uploader_ stays null, and run() then keeps the queue but sends nothing.
    if (!endpoint_.empty()) {
      uploader_ = std::make_unique<AnalyticsUploader>(endpoint_, gameKey_, secretKey_);
      uploader_->setTimeouts(connectTimeout_, totalTimeout_);
      uploader_->setAbortFlag(&abort_);
    }
    // Started last and with m_ held: run() begins by taking the lock, so it sees the finished
    // set-up.
    worker_ = std::thread([this] { run(); });
  }
  for (const auto& line : lines) log(line);
}

void AnalyticsService::setConsent(bool granted) {
  {
    std::lock_guard lk(m_);
    if (consent_ && !granted) {
      // Withdrawn: nothing more of this installation is linked to what was sent before.
      installId_.forget();
      startSession();
    }
    consent_ = granted;
  }
  wake_.notify_all();
}

// The add methods fill only the fields of their kind; id, session and time are set in enqueue(),
// together under the lock.
void AnalyticsService::addDesignEvent(const std::string& eventId) {
  wire::Event e;
  e.category = "design";
  e.eventId = eventId;
  enqueue(std::move(e));
}

void AnalyticsService::addProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                           const std::string& progression2, int score,
                                           const std::string& reason) {
  wire::Event e;
  e.category = "progression";
  e.reason = reason;
  e.status = wireName(status);
  e.progression1 = progression1;
  e.progression2 = progression2;
  e.score = score;
  enqueue(std::move(e));
}

void AnalyticsService::addAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                                  const std::string& placement) {
  wire::Event e;
  e.category = "ad";
  e.action = wireName(action);
  e.adType = wireName(type);
  e.adSdkName = adSdkName;
  e.placement = placement;
  enqueue(std::move(e));
}

void AnalyticsService::addErrorEvent(const std::string& kind, const std::string& detail) {
  wire::Event e;
  e.category = "error";
  e.kind = kind;
  e.detail = detail;
  enqueue(std::move(e));
}

void AnalyticsService::beginSession() {
  wire::Event e;
  e.category = "session_start";
  enqueue(std::move(e));
}

void AnalyticsService::endSession() {
  std::string problem;
  {
    std::lock_guard lk(m_);
    if (sessionOpen_ && initialized_ && consent_) {
      wire::Event e;
      e.category = "session_end";
      // Wall-clock seconds: the session's length as the player lived it, pauses included.
      e.length =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - sessionStart_)
              .count();
      enqueueLocked(std::move(e), problem);
    }
    startSession();
  }
  wake_.notify_all();
  if (!problem.empty()) log(problem);
}

void AnalyticsService::startSession() {
  session_ = newSessionId();
  seq_ = 0;
  sessionStart_ = std::chrono::system_clock::now();
  sessionOpen_ = false;
}

std::string AnalyticsService::installId() const {
  std::lock_guard lk(m_);
  return installId_.current();
}

void AnalyticsService::enqueue(wire::Event event) {
  std::string problem;
  {
    std::lock_guard lk(m_);
    if (!initialized_ || !consent_) return;
    if (event.category == "session_start") {
      if (sessionOpen_) return;
      sessionOpen_ = true;
      sessionStart_ = std::chrono::system_clock::now();
    }
    enqueueLocked(std::move(event), problem);
  }
  wake_.notify_all();
  if (!problem.empty()) log(problem);
}

void AnalyticsService::enqueueLocked(wire::Event event, std::string& problem) {
  {
    const std::string id = session_ + "-" + std::to_string(++seq_);
    event.id = id;
    event.sessionId = session_;
    event.clientTs = unixSeconds();
    std::string idProblem;
    event.installId = installId_.get(&idProblem);
    if (!idProblem.empty()) problem = "analytics: " + idProblem;
    event.buildVersion = buildVersion_;
    event.platform = platform_;
    AnalyticsJournal::Entry entry{id, wire::encodeEvent(event)};
    if (wire::batchBytes(1, entry.json.size()) > wire::kMaxBodyBytes) {
      // No batch could carry it: it would hold up the queue for good.
      ++dropped_;
      problem = "analytics: an event of " + std::to_string(entry.json.size()) +
                " bytes is larger than an upload may be; dropped";
    } else {
      while (pending_.size() >= maxQueue_) dropOldest();
      pending_.push_back(entry);
      unwritten_.insert(id);
      if (journal_) writeUnwritten(problem);
    }
  }
}

std::size_t AnalyticsService::pendingCount() const {
  std::lock_guard lk(m_);
  return pending_.size();
}

std::uint64_t AnalyticsService::droppedCount() const {
  std::lock_guard lk(m_);
  return dropped_;
}

std::string AnalyticsService::sessionId() const {
  std::lock_guard lk(m_);
  return session_;
}

bool AnalyticsService::waitUntilSent(milliseconds timeout) {
  {
    std::lock_guard lk(m_);
    if (pending_.empty()) return true;
    if (!consent_ || !uploader_) return false;
  }
  return flushForTest(timeout);
}

// The pending scan counts as not empty; otherwise a call right after start-up would return true
// before the old events were merged in. Without consent or an endpoint, queued events stay and the
// wait runs to its timeout.
bool AnalyticsService::flushForTest(milliseconds timeout) {
  std::unique_lock lk(m_);
  wake_.notify_all();
  return idle_.wait_for(lk, timeout, [this] { return pending_.empty() && !journalScanDue_; });
}

// With 1000 ms and a cap of 60000, failures in a row give 1000, 2000, 4000 and so on; the sixth
// gives 32000 and the seventh, 64000, is cut to 60000. Lock held, as it counts up failures_.
milliseconds AnalyticsService::backoffAfterFailure(long status, std::chrono::seconds retryAfter,
                                                   bool hasRetryAfter) {
  ++failures_;
  milliseconds delay = backoffInitial_;
  // Stopping at the cap keeps the value from overflowing after a long run of failures.
  for (int i = 1; i < failures_ && delay < backoffCap_; ++i) delay *= 2;
  delay = std::min(delay, backoffCap_);
  // A server's wish can lengthen the delay beyond the backoff cap but never shorten it: 120 s on a
  // first failure waits 120 s, and 3600 s waits 600.
  if (hasRetryAfter && (status == 429 || status == 503)) {
    delay = std::max<milliseconds>(delay, std::min(retryAfter, kMaxRetryAfter));
  }
  return delay;
}

// Runs without the lock, which works because sink_ and secretKey_ no longer change once
// initialize() has run.
void AnalyticsService::log(const std::string& line) const {
  if (!sink_) return;
  std::string safe = line;
  // An empty key would match at every position and the loop would not end.
  if (!secretKey_.empty()) {
    for (std::size_t at = safe.find(secretKey_); at != std::string::npos; at = safe.find(secretKey_, at)) {
      safe.replace(at, secretKey_.size(), "[secret]");
    }
  }
  sink_(safe);
}

void AnalyticsService::run() {
  std::unique_lock lk(m_);
  if (journal_ && journalScanDue_) scanJournal(lk);
  while (!stop_) {
    if (journal_ && journalFailing_ && Clock::now() >= journalRetryAt_) {
      std::string problem;
      writeUnwritten(problem);
      if (!problem.empty()) {
        lk.unlock();
        log(problem);
        lk.lock();
      }
    }
    if (journal_ && journal_->lineCount() > 2 * pending_.size() + kCompactSlack) {
      std::string problem;
      try {
        journal_->compact(pending_);
      } catch (const std::exception& e) {
        problem = std::string("analytics: cannot rewrite the queue: ") + e.what();
      }
      if (!problem.empty()) {
        lk.unlock();
        log(problem);
        lk.lock();
        continue;
      }
    }
    if (!consent_ || !uploader_ || pending_.empty()) {
      idle_.notify_all();
      if (journalFailing_)
        wake_.wait_until(lk, journalRetryAt_);
      else
        wake_.wait(lk);
      continue;
    }
    if (Clock::now() < nextAttempt_) {
      wake_.wait_until(lk, journalFailing_ ? std::min(nextAttempt_, journalRetryAt_) : nextAttempt_);
      continue;
    }

    std::vector<std::string> ids;
    std::vector<std::string_view> events;
    std::size_t eventBytes = 0;
    for (std::size_t i = 0; i < pending_.size() && i < kBatchSize; ++i) {
      const std::size_t more = eventBytes + pending_[i].json.size();
      if (!events.empty() && wire::batchBytes(events.size() + 1, more) > wire::kMaxBodyBytes) break;
      events.push_back(pending_[i].json);
      ids.push_back(pending_[i].id);
      eventBytes = more;
    }
    const std::string body = wire::encodeBatch(events);
    const std::string ack = wire::ackDigest(ids);
    lk.unlock();
    const AnalyticsUploader::Result result = uploader_->post(body);
    lk.lock();
    const bool delivered = result.acknowledges(ack);
    // A batch the server took is recorded even when stopping, or the next run sends it again.
    if (stop_ && !delivered) break;

    std::string line;
    if (delivered) {
      failures_ = 0;
      nextAttempt_ = {};
      const std::unordered_set<std::string> sent(ids.begin(), ids.end());
      std::erase_if(pending_, [&](const AnalyticsJournal::Entry& e) { return sent.count(e.id) > 0; });
      for (const auto& id : ids)
        if (unwritten_.erase(id) == 0) unwrittenRemovals_.push_back(id);
      writeUnwritten(line);
    } else {
      const milliseconds delay = backoffAfterFailure(
          result.status, result.retryAfter.value_or(std::chrono::seconds(0)), result.retryAfter.has_value());
      nextAttempt_ = Clock::now() + delay;
      std::string why = result.status ? "HTTP " + std::to_string(result.status) : result.error;
      if (result.ok())
        why += result.complete ? ", an answer that does not acknowledge this batch"
                               : ", the answer cut short: " + result.error;
      line = "analytics: upload of " + std::to_string(ids.size()) + " events failed (" + why +
             "); next try in " + std::to_string(delay.count()) + " ms";
      if (failures_ == 1 && consent_) {
        // The first failure of a streak is itself reported, and goes out with the next success.
        wire::Event e;
        e.category = "error";
        e.kind = "upload_failed";
        e.detail = result.status ? "http_" + std::to_string(result.status) : "no_answer";
        std::string problem;
        enqueueLocked(std::move(e), problem);
        if (!problem.empty()) line += "; " + problem;
      }
    }
    idle_.notify_all();
    if (!line.empty()) {
      lk.unlock();
      log(line);
      lk.lock();
    }
  }
  // A last chance for events that waited in memory for room on the disk.
  std::string problem;
  if (journalFailing_) writeUnwritten(problem);
}

}  // namespace tc::sdk

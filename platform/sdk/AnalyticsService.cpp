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

#include "platform/core/FileRead.h"
#include "platform/sdk/AnalyticsUploader.h"
#include "platform/sdk/AnalyticsWire.h"

namespace tc::sdk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A Retry-After is honoured up to this long; a longer one is treated as this.
constexpr std::chrono::seconds kMaxRetryAfter{600};
// A queue write that failed (a full disk) is tried again after this long, or with the next event.
constexpr milliseconds kJournalRetry{1000};
// The journal is rewritten once it holds this many lines more than twice the live events.
constexpr std::size_t kCompactSlack = 1000;

std::once_flag gCurlInit;

std::string newSessionId() {
  std::random_device rd;
  const std::uint64_t a = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  const std::uint64_t b = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40) ^
                          ((static_cast<std::uint64_t>(rd())) << 8);
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return buf;
}

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

AnalyticsService::AnalyticsService() {
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  startSession();
}

AnalyticsService::~AnalyticsService() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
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
      return;
    }
  }
  log("analytics: settings changed after start-up are ignored");
}

void AnalyticsService::setLogSink(LogSink sink) {
  std::lock_guard lk(m_);
  if (!initialized_) sink_ = std::move(sink);
}

void AnalyticsService::setMaxQueue(std::size_t maxEvents) {
  std::lock_guard lk(m_);
  maxQueue_ = std::max<std::size_t>(1, maxEvents);
}

void AnalyticsService::setBackoff(milliseconds initial, milliseconds cap) {
  std::lock_guard lk(m_);
  backoffInitial_ = std::max(milliseconds(1), initial);
  backoffCap_ = std::max(backoffInitial_, cap);
}

void AnalyticsService::setJournalWriterForTest(AnalyticsJournal::Writer writer) {
  std::lock_guard lk(m_);
  journalWriter_ = writer;
  if (journal_) journal_->setWriter(std::move(writer));
}

void AnalyticsService::setTimeouts(milliseconds connect, milliseconds total) {
  std::lock_guard lk(m_);
  if (initialized_) return;
  connectTimeout_ = connect;
  totalTimeout_ = total;
}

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
        journalScanLength_ = journal_->attach();
        journalScanDue_ = true;
      } catch (const std::exception& e) {
        lines.push_back(std::string("analytics: queue file unusable, kept in memory only: ") + e.what());
        journal_.reset();
      }
    }
    if (!endpoint_.empty()) {
      uploader_ = std::make_unique<AnalyticsUploader>(endpoint_, gameKey_, secretKey_);
      uploader_->setTimeouts(connectTimeout_, totalTimeout_);
      uploader_->setAbortFlag(&abort_);
    }
    worker_ = std::thread([this] { run(); });
  }
  for (const auto& line : lines) log(line);
}

void AnalyticsService::setConsent(bool granted) {
  {
    std::lock_guard lk(m_);
    consent_ = granted;
  }
  wake_.notify_all();
}

void AnalyticsService::addDesignEvent(const std::string& eventId) {
  wire::Event e;
  e.category = "design";
  e.eventId = eventId;
  enqueue(std::move(e));
}

void AnalyticsService::addProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                           const std::string& progression2, int score) {
  wire::Event e;
  e.category = "progression";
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

void AnalyticsService::endSession() {
  wire::Event e;
  e.category = "session_end";
  {
    std::lock_guard lk(m_);
    e.length =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - sessionStart_)
            .count();
  }
  enqueue(std::move(e));
  std::lock_guard lk(m_);
  startSession();
}

void AnalyticsService::startSession() {
  session_ = newSessionId();
  seq_ = 0;
  sessionStart_ = std::chrono::system_clock::now();
}

void AnalyticsService::enqueue(wire::Event event) {
  std::string problem;
  {
    std::lock_guard lk(m_);
    if (!initialized_ || !consent_) return;
    const std::string id = session_ + "-" + std::to_string(++seq_);
    event.id = id;
    event.sessionId = session_;
    event.clientTs = unixSeconds();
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
  wake_.notify_all();
  if (!problem.empty()) log(problem);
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

bool AnalyticsService::flushForTest(milliseconds timeout) {
  std::unique_lock lk(m_);
  wake_.notify_all();
  return idle_.wait_for(lk, timeout, [this] { return pending_.empty() && !journalScanDue_; });
}

milliseconds AnalyticsService::backoffAfterFailure(long status, std::chrono::seconds retryAfter,
                                                   bool hasRetryAfter) {
  ++failures_;
  milliseconds delay = backoffInitial_;
  for (int i = 1; i < failures_ && delay < backoffCap_; ++i) delay *= 2;
  delay = std::min(delay, backoffCap_);
  if (hasRetryAfter && (status == 429 || status == 503)) {
    delay = std::max<milliseconds>(delay, std::min(retryAfter, kMaxRetryAfter));
  }
  return delay;
}

void AnalyticsService::log(const std::string& line) const {
  if (!sink_) return;
  std::string safe = line;
  if (!secretKey_.empty()) {
    for (std::size_t at = safe.find(secretKey_); at != std::string::npos; at = safe.find(secretKey_, at)) {
      safe.replace(at, secretKey_.size(), "[secret]");
    }
  }
  sink_(safe);
}

void AnalyticsService::dropOldest() {
  const std::string id = pending_.front().id;
  pending_.pop_front();
  ++dropped_;
  // An event that never reached the file needs no remove line.
  if (unwritten_.erase(id) == 0) unwrittenRemovals_.push_back(id);
}

bool AnalyticsService::writeUnwritten(std::string& problem) {
  if (!journal_) {  // the queue lives in memory only
    unwritten_.clear();
    unwrittenRemovals_.clear();
    return true;
  }
  if (unwritten_.empty() && unwrittenRemovals_.empty()) return true;
  std::vector<AnalyticsJournal::Entry> added;
  for (const auto& e : pending_)
    if (unwritten_.count(e.id)) added.push_back(e);
  try {
    journal_->append(added, unwrittenRemovals_);
  } catch (const std::exception& e) {
    // Kept in memory and tried again on the next event and by the worker every second.
    journalRetryAt_ = Clock::now() + kJournalRetry;
    if (!journalFailing_) {
      problem =
          std::string("analytics: cannot write the queue, events are kept in memory until there is room: ") +
          e.what();
      droppedAtFailure_ = dropped_;
    }
    journalFailing_ = true;
    return false;
  }
  if (journalFailing_) {
    problem = "analytics: the queue is written again: " + std::to_string(added.size()) +
              " events kept in memory were written, " + std::to_string(dropped_ - droppedAtFailure_) +
              " dropped meanwhile as the queue was full";
    journalFailing_ = false;
  }
  unwritten_.clear();
  unwrittenRemovals_.clear();
  return true;
}

void AnalyticsService::scanJournal(std::unique_lock<std::mutex>& lk) {
  journalScanDue_ = true;
  const std::filesystem::path file = journal_->path();
  const std::size_t length = journalScanLength_;
  std::vector<std::string> lines;
  AnalyticsJournal::Scan found;
  bool ok = true;
  lk.unlock();
  try {
    found = AnalyticsJournal::scan(file, length);
  } catch (const std::exception& e) {
    lines.push_back(std::string("analytics: cannot read the queue: ") + e.what());
    ok = false;
  }
  lk.lock();
  if (found.skippedLines > 0)
    lines.push_back("analytics: skipped " + std::to_string(found.skippedLines) + " damaged lines in " +
                    file.string());
  try {
    if (found.tooLarge) {
      const auto aside = journal_->moveAside();
      lines.push_back("analytics: " + file.string() + " is larger than " + std::to_string(FileCaps::kQueue) +
                      " bytes; kept as " + aside.string() + ", a new queue is started");
    }
  } catch (const std::exception& e) {
    lines.push_back(std::string("analytics: ") + e.what());
  }
  // A line the collector can never accept would head every batch and be refused each time:
  // such lines are set aside beside the queue, and the rest go on.
  std::vector<AnalyticsJournal::Entry> refused;
  std::string firstProblem;
  std::erase_if(found.live, [&](const AnalyticsJournal::Entry& e) {
    std::string problem;
    if (wire::acceptableEvent(e.json, problem)) return false;
    if (firstProblem.empty()) firstProblem = problem;
    refused.push_back(e);
    return true;
  });
  if (!refused.empty()) {
    try {
      const auto aside = journal_->setAside(refused);
      lines.push_back("analytics: set aside " + std::to_string(refused.size()) +
                      " queued events the collector cannot accept (" + firstProblem + ") in " +
                      aside.string());
    } catch (const std::exception& e) {
      lines.push_back("analytics: dropped " + std::to_string(refused.size()) +
                      " queued events the collector cannot accept (" + firstProblem + "); " + e.what());
    }
  }
  // The old events go first; those added since start-up follow.
  std::unordered_set<std::string> known;
  for (const auto& e : pending_) known.insert(e.id);
  std::deque<AnalyticsJournal::Entry> merged;
  for (auto& e : found.live)
    if (!known.count(e.id)) merged.push_back(std::move(e));
  for (auto& e : pending_) merged.push_back(std::move(e));
  pending_ = std::move(merged);
  while (pending_.size() > maxQueue_) dropOldest();
  journalScanDue_ = false;
  if (ok) {
    // One rewrite holds exactly the live events, the ones not yet written included.
    try {
      journal_->compact(pending_);
      unwritten_.clear();
      unwrittenRemovals_.clear();
    } catch (const std::exception& e) {
      lines.push_back(std::string("analytics: cannot rewrite the queue: ") + e.what());
    }
  }
  std::string problem;
  writeUnwritten(problem);
  if (!problem.empty()) lines.push_back(problem);
  lk.unlock();
  for (const auto& line : lines) log(line);
  lk.lock();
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

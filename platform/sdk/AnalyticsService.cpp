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

namespace tc::sdk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A Retry-After is honoured up to this long; a longer one is treated as this.
constexpr std::chrono::seconds kMaxRetryAfter{600};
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
      journal_ = std::make_unique<AnalyticsJournal>(dataDir_ / "analytics" / "queue.jsonl");
      try {
        std::size_t skipped = 0;
        for (auto& e : journal_->open(&skipped)) pending_.push_back(std::move(e));
        if (skipped > 0) {
          lines.push_back("analytics: skipped " + std::to_string(skipped) + " damaged lines in " +
                          journal_->path().string());
        }
      } catch (const std::exception& e) {
        lines.push_back(std::string("analytics: queue file unusable, kept in memory only: ") + e.what());
        journal_.reset();
      }
      std::vector<std::string> removed;
      while (pending_.size() > maxQueue_) {
        removed.push_back(pending_.front().id);
        pending_.pop_front();
        ++dropped_;
      }
      if (journal_ && !removed.empty()) {
        try {
          journal_->append({}, removed);
        } catch (const std::exception& e) {
          lines.push_back(std::string("analytics: cannot write the queue: ") + e.what());
        }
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
  enqueue({{"category", "design"}, {"event_id", eventId}});
}

void AnalyticsService::addProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                           const std::string& progression2, int score) {
  enqueue({{"category", "progression"},
           {"status", wireName(status)},
           {"progression1", progression1},
           {"progression2", progression2},
           {"score", score}});
}

void AnalyticsService::addAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                                  const std::string& placement) {
  enqueue({{"category", "ad"},
           {"action", wireName(action)},
           {"ad_type", wireName(type)},
           {"ad_sdk_name", adSdkName},
           {"placement", placement}});
}

void AnalyticsService::endSession() {
  std::int64_t length = 0;
  {
    std::lock_guard lk(m_);
    length =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - sessionStart_)
            .count();
  }
  enqueue({{"category", "session_end"}, {"length", length}});
  std::lock_guard lk(m_);
  startSession();
}

void AnalyticsService::startSession() {
  session_ = newSessionId();
  seq_ = 0;
  sessionStart_ = std::chrono::system_clock::now();
}

void AnalyticsService::enqueue(nlohmann::json event) {
  std::string problem;
  {
    std::lock_guard lk(m_);
    if (!initialized_ || !consent_) return;
    const std::string id = session_ + "-" + std::to_string(++seq_);
    event["id"] = id;
    event["session_id"] = session_;
    event["client_ts"] = unixSeconds();
    AnalyticsJournal::Entry entry{id, event.dump()};
    std::vector<std::string> removed;
    while (pending_.size() >= maxQueue_) {
      removed.push_back(pending_.front().id);
      pending_.pop_front();
      ++dropped_;
    }
    if (journal_) {
      try {
        journal_->append({entry}, removed);
      } catch (const std::exception& e) {
        problem = std::string("analytics: cannot write the queue: ") + e.what();
      }
    }
    pending_.push_back(std::move(entry));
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
  return idle_.wait_for(lk, timeout, [this] { return pending_.empty(); });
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

void AnalyticsService::run() {
  std::unique_lock lk(m_);
  while (!stop_) {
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
      wake_.wait(lk);
      continue;
    }
    if (Clock::now() < nextAttempt_) {
      wake_.wait_until(lk, nextAttempt_);
      continue;
    }

    std::vector<std::string> ids;
    std::string body = "[";
    for (std::size_t i = 0; i < pending_.size() && i < kBatchSize; ++i) {
      if (i > 0) body += ',';
      body += pending_[i].json;
      ids.push_back(pending_[i].id);
    }
    body += ']';
    lk.unlock();
    const AnalyticsUploader::Result result = uploader_->post(body);
    lk.lock();
    if (stop_) break;

    std::string line;
    if (result.ok()) {
      failures_ = 0;
      nextAttempt_ = {};
      const std::unordered_set<std::string> sent(ids.begin(), ids.end());
      std::erase_if(pending_, [&](const AnalyticsJournal::Entry& e) { return sent.count(e.id) > 0; });
      if (journal_) {
        try {
          journal_->append({}, ids);
        } catch (const std::exception& e) {
          line = std::string("analytics: cannot write the queue: ") + e.what();
        }
      }
    } else {
      const milliseconds delay = backoffAfterFailure(
          result.status, result.retryAfter.value_or(std::chrono::seconds(0)), result.retryAfter.has_value());
      nextAttempt_ = Clock::now() + delay;
      line = "analytics: upload of " + std::to_string(ids.size()) + " events failed (" +
             (result.status ? "HTTP " + std::to_string(result.status) : result.error) + "); next try in " +
             std::to_string(delay.count()) + " ms";
    }
    idle_.notify_all();
    if (!line.empty()) {
      lk.unlock();
      log(line);
      lk.lock();
    }
  }
}

}  // namespace tc::sdk

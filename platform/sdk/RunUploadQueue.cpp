/*
 * Holds each leaderboard run twice, as a file and as an entry in items_, and posts the entries one
 * at a time from a worker thread. start() loads the folder through scan() and launches run(),
 * which posts a copy of the front entry, then either drops it or sets nextAttempt_ for another
 * try. m_ guards the queue, the outcomes and the timing; wake_ rouses the worker and idle_ those
 * waiting for the queue to drain. The setters take no lock, so they belong before start().
 */
#include "platform/sdk/RunUploadQueue.h"

#include <algorithm>
#include <utility>

#include "platform/sdk/AnalyticsUploader.h"
#include "platform/store/DurableFile.h"

namespace tc::sdk {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
namespace board = wire::board;

namespace {
/// A server cannot hold a run back longer than this with Retry-After.
constexpr milliseconds kMaxRetryAfter{3600 * 1000};
}  // namespace

RunUploadQueue::RunUploadQueue(fs::path dir, std::string baseUrl, std::string gameKey, std::string secretKey)
    : dir_(std::move(dir)),
      runsUrl_(std::move(baseUrl) + board::kRunsPath),
      gameKey_(std::move(gameKey)),
      secretKey_(std::move(secretKey)) {}

RunUploadQueue::~RunUploadQueue() {
  {
    // Set under m_ so that the worker cannot check stop_, miss the change and then sleep through
    // the notify.
    std::lock_guard lk(m_);
    stop_ = true;
    abort_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void RunUploadQueue::setBackoff(milliseconds initial, milliseconds cap) {
  // At least 1 ms, because doubling a zero delay in backoff() would stay at zero and retry without
  // pause.
  backoffInitial_ = std::max(initial, milliseconds(1));
  backoffCap_ = std::max(cap, backoffInitial_);
}

void RunUploadQueue::setTimeouts(milliseconds connect, milliseconds total) {
  connect_ = connect;
  total_ = total;
}

// The id becomes a file name in fileOf(), so '.' and '/' are excluded: an id such as "../x" cannot
// name a path outside dir_.
bool RunUploadQueue::validId(const std::string& id) {
  if (id.empty() || id.size() > board::kMaxIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Runs under m_, held by start(). A missing folder sets ec and simply yields no runs.
void RunUploadQueue::scan() {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // Leftovers such as "a.run.tmp" or "a.run.unreadable1" have another extension and are passed
    // over.
    if (p.extension() != ".run" || !validId(p.stem().string())) continue;
    std::error_code tec;
    files.push_back({fs::last_write_time(p, tec), p});
  }
  // Sorts by write time, then by path where times are equal, which gives the oldest-first order.
  std::sort(files.begin(), files.end());
  for (const auto& [when, p] : files) {
    std::string body, error;
    if (DurableFile::read(p, board::kMaxRunBodyBytes, body, error) != DurableFile::ReadStatus::Ok) {
      log("leaderboard: a queued run cannot be read (" + error + "); it is set aside");
      std::string ignored;
      DurableFile::moveAside(p, ".unreadable", ignored);
      continue;
    }
    items_.push_back({p.stem().string(), std::move(body)});
  }
}

void RunUploadQueue::start() {
  std::lock_guard lk(m_);
  if (started_) return;
  started_ = true;
  scan();
  worker_ = std::thread([this] { run(); });
}

bool RunUploadQueue::enqueue(const board::Submission& submission, std::string& error) {
  if (!validId(submission.id)) {
    error = "leaderboard: a run id must be 1 to 128 letters, digits, '-' or '_'";
    return false;
  }
  if (submission.replay.size() > board::kMaxReplayBytes) {
    error = "leaderboard: the replay is larger than the server takes (" +
            std::to_string(submission.replay.size()) + " bytes)";
    return false;
  }
  std::string body = board::encodeSubmission(submission);
  std::error_code ec;
  fs::create_directories(dir_, ec);
  // The file comes before the queue entry, so the worker never posts a run that a crash could
  // still lose. The empty path means no backup is kept.
  if (!DurableFile::replace(fileOf(submission.id), body, {}, error)) return false;
  {
    std::lock_guard lk(m_);
    items_.push_back({submission.id, std::move(body)});
  }
  wake_.notify_all();
  return true;
}

void RunUploadQueue::clear() {
  std::unique_lock lk(m_);
  // Tells run() that the item it copied before unlocking is void, whatever answer comes back.
  ++generation_;
  abort_ = true;
  for (const Item& i : items_) {
    std::error_code ec;
    fs::remove(fileOf(i.id), ec);
  }
  items_.clear();
  failures_ = 0;
  nextAttempt_ = {};
  // Runs a worker was about to read from the folder are gone with it too.
  std::error_code ec;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".run") {
      std::error_code rec;
      fs::remove(it->path(), rec);
    }
  // A post in flight is aborted, not awaited: its answer finds the generation moved on.
  idle_.notify_all();
}

// Includes the run being posted, which stays at the front until its answer has been judged.
std::size_t RunUploadQueue::pending() const {
  std::lock_guard lk(m_);
  return items_.size();
}

std::vector<RunUploadQueue::Outcome> RunUploadQueue::takeOutcomes() {
  std::lock_guard lk(m_);
  return std::exchange(outcomes_, {});
}

// posting_ is checked too, since clear() can empty items_ while a post is still returning.
bool RunUploadQueue::waitUntilEmpty(milliseconds timeout) {
  std::unique_lock lk(m_);
  return idle_.wait_for(lk, timeout, [&] { return items_.empty() && !posting_; });
}

// With the defaults, failures 1, 2 and 3 wait 1000, 2000 and 4000 ms; the seventh reaches 64000
// and is cut to 60000. Retry-After is applied after that cap, so 120 s gives 120000 ms, while 7200
// s is held to 3600000.
milliseconds RunUploadQueue::backoff(long status, bool hasRetryAfter, std::chrono::seconds retryAfter) {
  ++failures_;
  milliseconds delay = backoffInitial_;
  for (int i = 1; i < failures_ && delay < backoffCap_; ++i) delay *= 2;
  delay = std::min(delay, backoffCap_);
  if (hasRetryAfter && (status == 429 || status == 503))
    delay = std::max<milliseconds>(delay, std::min<milliseconds>(retryAfter, kMaxRetryAfter));
  return delay;
}

// run() and scan() call this with m_ held, so a sink must not call pending(), clear() or any other
// method that locks it.
void RunUploadQueue::log(const std::string& line) const {
  if (sink_) sink_(line);
}

void RunUploadQueue::run() {
  AnalyticsUploader uploader(runsUrl_, gameKey_, secretKey_);
  uploader.setTimeouts(connect_, total_);
  uploader.setAbortFlag(&abort_);
  std::unique_lock lk(m_);
  for (;;) {
    idle_.notify_all();
    wake_.wait_until(lk, nextAttempt_,
                     [&] { return stop_ || (!items_.empty() && Clock::now() >= nextAttempt_); });
    if (stop_) return;
    if (items_.empty()) {
      // nextAttempt_ is usually past when the queue is empty, so the timed wait above returns at
      // once; without this untimed wait the loop would spin.
      wake_.wait(lk, [&] { return stop_ || !items_.empty(); });
      continue;
    }
    if (Clock::now() < nextAttempt_) continue;
    // A copy, because clear() may erase the entry while the lock is released for the post.
    const Item item = items_.front();
    const std::uint64_t generation = generation_;
    posting_ = true;
    // Cleared while m_ is still held: an abort left from an earlier clear() cannot stop this post,
    // and one raised after the unlock still does.
    abort_ = false;
    lk.unlock();
    ++attempts_;
    const AnalyticsUploader::Result r = uploader.post(item.body);
    lk.lock();
    posting_ = false;
    // The file is left in place, so scan() finds the run at the next start.
    if (stop_) return;
    if (generation != generation_) continue;  // cleared meanwhile: the run is gone

    Outcome out;
    out.id = item.id;
    out.httpStatus = r.status;
    std::string problem;
    bool named = false;
    if (r.ok() && r.complete)
      named = board::decodeRunStatus(r.body, out.status, problem) && out.status.id == item.id;
    out.delivered = named;
    out.refused = !named && (r.status == 400 || r.status == 401 || r.status == 413);
    if (out.delivered || out.refused) {
      std::error_code ec;
      fs::remove(fileOf(item.id), ec);
      if (!items_.empty() && items_.front().id == item.id) items_.pop_front();
      failures_ = 0;
      // The epoch lies in the past, so the next run is due at once instead of inheriting this
      // one's delay.
      nextAttempt_ = {};
      log(out.delivered
              ? "leaderboard: run " + item.id + " taken in (" + board::runStateName(out.status.state) + ")"
              : "leaderboard: run " + item.id + " refused for good (HTTP " + std::to_string(r.status) + ")");
      outcomes_.push_back(std::move(out));
      continue;
    }
    const milliseconds delay =
        backoff(r.status, r.retryAfter.has_value(), r.retryAfter.value_or(std::chrono::seconds(0)));
    nextAttempt_ = Clock::now() + delay;
    // A status of 0 means there was no HTTP answer, so the uploader's own error text is shown.
    std::string why = r.status ? "HTTP " + std::to_string(r.status) : r.error;
    if (r.ok()) why += r.complete ? ", an answer that does not name this run" : ", the answer cut short";
    log("leaderboard: sending run " + item.id + " failed (" + why + "); next try in " +
        std::to_string(delay.count()) + " ms");
    outcomes_.push_back(std::move(out));
  }
}

}  // namespace tc::sdk

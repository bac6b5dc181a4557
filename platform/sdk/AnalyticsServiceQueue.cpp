// The analytics service's queue on disk: writing what is not in the file yet, reading what
// earlier runs left, and dropping the oldest events of a full queue.
#include <unordered_set>

#include "platform/core/FileRead.h"
#include "platform/sdk/AnalyticsService.h"

namespace tc::sdk {
namespace {

using Clock = std::chrono::steady_clock;
// A queue write that failed (a full disk) is tried again after this long, or with the next event.
constexpr std::chrono::milliseconds kJournalRetry{1000};

}  // namespace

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

}  // namespace tc::sdk

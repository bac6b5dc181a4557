/*
 * Worker threads turn queued runs into stored verdicts. Each one loops over a claim from the
 * store, the checks that need no game process, a run of the verifier and a judgement of its
 * report, and then either finishes the job or releases it. The store is what keeps two workers off
 * one job. The threads share only the stop flag and the wake counter, both under m_, and the
 * atomic cancel flag that a running verification polls.
 */
#include "collector/leaderboard/VerifierPool.h"

#include <cmath>
#include <cstring>

namespace tc::collector::leaderboard {
namespace {

namespace reason = board::reason;

/// The simulation's fixed step, seconds: board times are counted in it, so a build that steps
/// otherwise could not be ranked beside the others.
constexpr double kFixedStep = 0.02;

// Wall time, since claims go to a store other servers may use too: a steady clock's zero means
// nothing outside its own machine.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Verdict rejected(const char* why, std::string detail) {
  Verdict v;
  v.reason = why;
  v.detail = std::move(detail);
  return v;
}

}  // namespace

std::optional<std::uint64_t> replayContentHash(std::string_view replay) {
  // The length is tested first: 20 is the offset 12 plus the 8 hash bytes, so replay[19] below is
  // in range.
  if (replay.size() < 20 || replay.substr(0, 8) != "TCREPLAY") return std::nullopt;
  std::uint64_t h = 0;
  // Little-endian: the loop starts at byte 19, which ends up highest. Bytes 34 12 followed by six
  // zeros give 0x1234.
  for (int i = 7; i >= 0; --i) h = (h << 8) | static_cast<unsigned char>(replay[12 + i]);
  return h;
}

// The store is kept by reference and must outlive the pool. Both callbacks are called from the
// worker threads, several at once when there are several workers.
VerifierPool::VerifierPool(RunStore& store, Verifiers verifiers, PoolSettings settings, OnVerdict onVerdict,
                           LogSink log)
    : store_(store),
      verifiers_(std::move(verifiers)),
      settings_(std::move(settings)),
      onVerdict_(std::move(onVerdict)),
      log_(std::move(log)) {}

VerifierPool::~VerifierPool() {
  stop();
}

// Meant for one call: a second would add as many threads again, and after stop() the flag stays
// set, so new threads would return at once.
void VerifierPool::start() {
  for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this] { work(); });
}

void VerifierPool::stop() {
  {
    std::lock_guard lk(m_);
    // Set under the lock, so a worker that has just tested its wait condition cannot fall asleep
    // after the notify and miss it.
    stopping_ = true;
  }
  // Set after stopping_: a worker whose verification is cancelled then finds the stop flag at the
  // top of its loop, instead of claiming a job again only to cancel it.
  cancel_ = true;
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void VerifierPool::wake() {
  {
    std::lock_guard lk(m_);
    // A count and not a flag, so that each worker can compare it with the value it saw itself.
    ++wakes_;
  }
  wake_.notify_one();
}

void VerifierPool::work() {
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lk(m_);
      if (stopping_) return;
      // Read before the claim: a job queued between a fruitless claim and the wait changes the
      // count, and the wait returns at once.
      seen = wakes_;
    }
    std::optional<Job> job;
    try {
      job = store_.claim(settings_.owner, nowMs(), settings_.lease.count());
    } catch (const std::exception& e) {
      // The job stays empty, so a failing store is asked again after the idle wait and not in a
      // tight loop.
      if (log_) log_(std::string("claiming a job failed: ") + e.what());
    }
    if (!job) {
      std::unique_lock lk(m_);
      // The timeout also finds work that no wake() announced, such as a job whose claim by another
      // server ran out.
      wake_.wait_for(lk, settings_.idlePoll, [&] { return stopping_ || wakes_ != seen; });
      continue;
    }
    const std::optional<Verdict> verdict = verify(*job);
    try {
      if (!verdict) {
        store_.release(*job);
        continue;
      }
      const Verdict& v = *verdict;
      // False means the claim is no longer this server's; the verdict is then neither counted nor
      // passed on.
      if (store_.finish(*job, v, nowMs())) {
        ++verdicts_;
        if (onVerdict_) onVerdict_(*job, v);
      } else if (log_) {
        log_("run " + job->runId + ": claimed again by another server before its verdict; this one dropped");
      }
    } catch (const std::exception& e) {
      // The claim runs out and the job is claimed again: nothing is lost.
      if (log_) log_("storing the verdict of run " + job->runId + " failed: " + e.what());
    }
  }
}

std::optional<Verdict> VerifierPool::verify(const Job& job) {
  // With maxAttempts 3, claims 1 to 3 are verified and the fourth is rejected as "claimed 3
  // times", so a run that brings servers down does not go round for ever.
  if (job.attempt > settings_.maxAttempts)
    return rejected(reason::kTooSlow,
                    "claimed " + std::to_string(job.attempt - 1) + " times without a verdict");
  const auto exe = verifiers_.byVersion.find(job.buildVersion);
  if (exe == verifiers_.byVersion.end())
    return rejected(reason::kOtherVersion, "no verifier for this version");
  const auto hash = replayContentHash(job.replay);
  if (!hash) return rejected(reason::kDamaged, "not a replay file");
  const auto content = verifiers_.content.find(*hash);
  if (content == verifiers_.content.end()) return rejected(reason::kOtherContent, "content not served");
  const VerifierProcess::Outcome o = VerifierProcess::run(exe->second, content->second, job.replay,
                                                          settings_.limits, settings_.workRoot, &cancel_);
  if (o.end == VerifierProcess::End::Cancelled) return std::nullopt;
  const Verdict v = judge(job, o);
  if (log_)
    log_("run " + job.runId + (v.verified ? ": verified" : ": rejected (" + v.reason + ")") + " in " +
         std::to_string(static_cast<int>(o.seconds * 1000)) + " ms" + (v.verified ? "" : ": " + v.detail));
  return v;
}

Verdict VerifierPool::judge(const Job& job, const VerifierProcess::Outcome& o) {
  // The game reports every verdict it reaches, a damaged file included: one that ended without a
  // report ran out of what its limits allow (memory, most often) before it could judge.
  if (o.end != VerifierProcess::End::Report) return rejected(reason::kTooSlow, o.detail);
  const nlohmann::json& r = o.report;
  const std::string code = r.value("code", "");
  const std::string why = r.value("why", "");
  if (!r.value("verified", false)) {
    // These four codes pass through as they are; an unknown or missing one becomes kDamaged, with
    // the code kept in the detail.
    for (const char* c : {reason::kDamaged, reason::kOtherContent, reason::kOtherVersion, reason::kTampered})
      if (code == c) return rejected(c, why);
    return rejected(reason::kDamaged, "report code '" + code + "': " + why);
  }
  if (r.value("mode", "") != "time_trial") return rejected(reason::kOutOfRange, "not a time trial");
  if (r.value("result", "") != "complete") return rejected(reason::kTampered, "the run did not complete");
  const double step = r.value("fixed_step", 0.0);
  // The tolerance only absorbs rounding in the report. A missing step reads as 0.0, is off by 0.02
  // and is rejected.
  if (std::fabs(step - kFixedStep) > 1e-9) return rejected(reason::kOtherVersion, "another fixed step");
  // Only an integer can match: a missing key or 1500.5 fails instead of being cut to 1500.
  const auto claimed = [&](const char* key, std::int64_t want) {
    return r.contains(key) && r[key].is_number_integer() && r[key].get<std::int64_t>() == want;
  };
  if (!claimed("level", job.level) || !claimed("rider", job.bike))
    return rejected(reason::kTampered, "ridden on another level or bike than claimed");
  // Exact, without tolerance: at 0.02 s a step, a claim of 1500 steps (30 s) fails against a
  // report of 1501.
  if (!claimed("clock_steps", job.claimedSteps))
    return rejected(reason::kTampered, "ridden again to another time than claimed (" +
                                           std::to_string(r.value("clock_steps", 0)) + " steps, claimed " +
                                           std::to_string(job.claimedSteps) + ")");
  Verdict v;
  v.verified = true;
  v.clockSteps = job.claimedSteps;
  // A run without a ghost is still verified; its ghost is just empty.
  v.ghost = r.value("ghost", false) ? o.ghost : std::string();
  return v;
}

}  // namespace tc::collector::leaderboard

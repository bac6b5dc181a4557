/*
 * Runs a simulated clock and an event queue sorted by due time, then by issue number. Calls to
 * schedule and record only store work under m_; tick moves the clock, hands due events one at a
 * time to the worker, and passes the stored records to the observer on the ticking thread. m_ is
 * released around each callback and observer call, so these may schedule or record more.
 */
#include "platform/sdk/AdNetworkRuntime.h"

#include <algorithm>
#include <thread>

namespace tc::sdk {
namespace {
// Loop times are sums of frame times; this keeps an event due at 1.0 from slipping a frame at 0.99999...
constexpr double kTimeSlack = 1e-9;
}  // namespace

AdNetworkRuntime::AdNetworkRuntime(int network) : network_(network) {}

void AdNetworkRuntime::setObserver(AdObserver observer) {
  std::lock_guard lk(m_);
  observer_ = std::move(observer);
}

void AdNetworkRuntime::seed(std::uint64_t seed) {
  std::lock_guard lk(m_);
  rng_.seed(seed);
}

void AdNetworkRuntime::configure(const std::string& key, const std::string& value) {
  std::lock_guard lk(m_);
  // Changed on a copy, so a throw for a bad key or value leaves the current settings untouched.
  AdNetworkBehaviour changed = behaviour_;
  changed.configure(key, value);
  behaviour_ = changed;
}

AdNetworkBehaviour AdNetworkRuntime::behaviour() const {
  std::lock_guard lk(m_);
  return behaviour_;
}

void AdNetworkRuntime::setAutoClose(bool on) {
  std::lock_guard lk(m_);
  autoClose_ = on;
}

bool AdNetworkRuntime::autoClose() const {
  std::lock_guard lk(m_);
  return autoClose_;
}

double AdNetworkRuntime::now() const {
  std::lock_guard lk(m_);
  return now_;
}

bool AdNetworkRuntime::drawFill() {
  std::lock_guard lk(m_);
  // 53 random bits -> [0, 1): the same on every standard library, unlike the distributions.
  const double u = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  // u stays below 1, so a fill of 1.0 always succeeds and 0 never does; at 0.25 a draw of 0.3
  // fails.
  return u < behaviour_.fill;
}

void AdNetworkRuntime::record(const char* event, const char* format, const std::string& unit,
                              const char* detail) {
  std::lock_guard lk(m_);
  records_.push_back({event, format, unit, detail});
}

void AdNetworkRuntime::schedule(double delay, std::function<void()> deliver) {
  std::lock_guard lk(m_);
  if (behaviour_.odd_thread) {
    // The worker still waits for it, so the order and the timing stay those of the worker.
    deliver = [d = std::move(deliver)] { std::thread(d).join(); };
  }
  // At now_ 2.0, a delay of 1.0 with late_s 0.5 is due at 3.5. A negative delay counts as 0, and
  // the sequence number keeps keys unique when due times tie.
  const double due = now_ + std::max(0.0, delay) + behaviour_.late_s;
  queue_.emplace(std::make_pair(due, nextSeq_++), std::move(deliver));
}

void AdNetworkRuntime::tick(double loopTime) {
  std::uint64_t horizon = 0;
  {
    std::lock_guard lk(m_);
    // A loop time lower than the last one leaves the clock where it is.
    now_ = std::max(now_, loopTime);
    horizon = nextSeq_;
  }
  flushRecords();
  for (;;) {
    std::function<void()> deliver;
    {
      std::lock_guard lk(m_);
      // Each search restarts from the front because the callback just run may have changed the
      // queue. Events numbered at or past the horizon are stepped over, not treated as the end,
      // since they can sort ahead of older ones.
      for (auto it = queue_.begin(); it != queue_.end() && it->first.first <= now_ + kTimeSlack; ++it) {
        if (it->first.second < horizon) {
          deliver = std::move(it->second);
          queue_.erase(it);
          break;
        }
      }
    }
    if (!deliver) break;
    // The event has already left the queue, so if it throws it is not retried, and the remaining
    // due events wait for the next tick.
    worker_.runAndWait(std::move(deliver));
    flushRecords();
  }
}

void AdNetworkRuntime::flushRecords() {
  std::vector<Record> records;
  AdObserver observer;
  {
    std::lock_guard lk(m_);
    // Records are taken even with no observer set, so they are dropped and not saved for a later
    // one.
    records.swap(records_);
    observer = observer_;
  }
  if (!observer) return;
  for (const auto& r : records) observer(network_, r.event, r.format, r.unit, r.detail);
}

}  // namespace tc::sdk

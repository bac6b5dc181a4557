/*
 * Runs tasks on one dedicated thread while the caller waits. runAndWait stores a task and sleeps
 * until loop has run it, and an exception travels back through error_. There is a single task
 * slot, so outside callers must take turns.
 */
#include "platform/sdk/SdkWorker.h"

#include <utility>

namespace tc::sdk {

// thread_ is declared after the mutex and flags, so those exist before loop starts using them.
SdkWorker::SdkWorker() : thread_([this] { loop(); }), id_(thread_.get_id()) {}

SdkWorker::~SdkWorker() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void SdkWorker::runAndWait(std::function<void()> task) {
  // Waiting here would deadlock, as the worker would wait for itself.
  if (onWorkerThread()) {
    task();
    return;
  }
  std::unique_lock lk(m_);
  task_ = std::move(task);
  hasTask_ = true;
  done_ = false;
  cv_.notify_all();
  cv_.wait(lk, [this] { return done_; });
  done_ = false;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void SdkWorker::loop() {
  std::unique_lock lk(m_);
  for (;;) {
    cv_.wait(lk, [this] { return hasTask_ || stop_; });
    if (stop_) return;
    auto task = std::move(task_);
    task_ = nullptr;
    hasTask_ = false;
    // Released during the task so that other threads can take the lock while it runs.
    lk.unlock();
    std::exception_ptr error;
    try {
      task();
    } catch (...) {
      error = std::current_exception();
    }
    task = nullptr;  // captured state dies on the worker, before the caller goes on
    lk.lock();
    error_ = error;
    done_ = true;
    cv_.notify_all();
  }
}

}  // namespace tc::sdk

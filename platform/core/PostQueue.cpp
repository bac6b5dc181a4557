/*
 * Collects closures under a mutex and runs them in drain() with the mutex released, so an action
 * may itself post.
 */
#include "platform/core/PostQueue.h"

namespace tc {

void PostQueue::post(std::function<void()> action) {
  std::lock_guard lk(m_);
  posted_.push_back(std::move(action));
}

void PostQueue::postLate(std::function<void()> action) {
  std::lock_guard lk(m_);
  late_.push_back(std::move(action));
}

void PostQueue::run(std::vector<std::function<void()>>& batch) {
  for (auto& a : batch)
    if (a) a();
}

void PostQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lk(m_);
    batch.swap(posted_);
  }
  run(batch);
  // Without this the swap below would put the finished actions into late_, to run again next time.
  batch.clear();
  {
    std::lock_guard lk(m_);
    batch.swap(late_);
  }
  run(batch);
}

void PostQueue::clear() {
  // Declared outside the locked block so that they outlive the lock.
  std::vector<std::function<void()>> dropped, droppedLate;
  {
    std::lock_guard lk(m_);
    dropped.swap(posted_);
    droppedLate.swap(late_);
  }
  // Destroyed outside the lock: a closure's captures may post again as they go.
}

bool PostQueue::empty() const {
  std::lock_guard lk(m_);
  return posted_.empty() && late_.empty();
}

}  // namespace tc

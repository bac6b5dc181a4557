/*
 * Keeps posted actions in one process-wide list behind a mutex; drain() takes the whole list and
 * runs it on the calling thread.
 */
#include "game/services/MainThreadQueue.h"

#include <mutex>
#include <vector>

namespace tc {

namespace {
std::mutex& queueMutex() {
  static std::mutex m;
  return m;
}
std::vector<std::function<void()>>& queued() {
  static std::vector<std::function<void()>> q;
  return q;
}
}  // namespace

void MainThreadQueue::post(std::function<void()> action) {
  std::lock_guard lk(queueMutex());
  queued().push_back(std::move(action));
}

void MainThreadQueue::drain() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lk(queueMutex());
    // Swapping under the lock and running outside it lets an action call post() without
    // deadlocking on the non-recursive mutex.
    actions.swap(queued());
  }
  for (auto& a : actions)
    if (a) a();
}

void MainThreadQueue::clear() {
  std::lock_guard lk(queueMutex());
  queued().clear();
}

bool MainThreadQueue::empty() {
  std::lock_guard lk(queueMutex());
  return queued().empty();
}

}  // namespace tc

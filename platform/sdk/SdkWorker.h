#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tc::sdk {

/// The thread a stand-in SDK calls back from. Runs one task at a time, handed over by runAndWait.
class SdkWorker {
 public:
  SdkWorker();
  ~SdkWorker();
  SdkWorker(const SdkWorker&) = delete;
  SdkWorker& operator=(const SdkWorker&) = delete;

  /// Runs `task` on the worker thread and returns once it has finished; an exception it throws is
  /// rethrown here. Called from the worker itself, runs the task inline.
  void runAndWait(std::function<void()> task);

  bool onWorkerThread() const { return std::this_thread::get_id() == id_; }

 private:
  void loop();

  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> task_;
  bool hasTask_ = false;
  bool done_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace tc::sdk

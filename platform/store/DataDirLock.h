#pragma once
#include <string>

namespace tc {

/// One process per data folder: an advisory lock (flock) on `<dir>/.lock`, held for this object's
/// life. The kernel drops it when the process ends in any way, a crash or a kill included, so a
/// stale lock never keeps the game from starting. Other folders lock independently.
class DataDirLock {
 public:
  enum class Result {
    Acquired,  ///< this process holds the folder
    Held,      ///< another process holds it
    Failed,    ///< the lock file could not be created or locked (`error` says why)
  };

  DataDirLock() = default;
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  /// Creates `dir` if missing and tries the lock without waiting.
  Result acquire(const std::string& dir, std::string& error);
  /// Gives the lock up (also done by the destructor).
  void release();

  static constexpr const char* kFileName = ".lock";

 private:
  int fd_ = -1;
};

}  // namespace tc

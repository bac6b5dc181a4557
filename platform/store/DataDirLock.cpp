#include "platform/store/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tc {

DataDirLock::~DataDirLock() {
  release();
}

void DataDirLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the flock
  fd_ = -1;
}

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::string& error) {
  release();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = dir + "/" + kFileName;
  // O_CLOEXEC: a browser started for a link must not inherit, and so keep, the lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create the lock file " + path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::Held;
    error = "cannot lock " + path + ": " + std::strerror(err);
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

}  // namespace tc

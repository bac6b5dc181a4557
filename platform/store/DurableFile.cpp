#include "platform/store/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/core/FileRead.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

bool fail(std::string& error, const std::string& what, const fs::path& path, int err) {
  error = what + " " + path.string() + ": " + std::strerror(err);
  return false;
}

/// Closes on scope exit; close errors matter only where the caller checks `close()` itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Creates `path` afresh, writes `bytes`, fsyncs and closes it. Whatever was at `path` before (a
/// stale temporary file, or a link planted there) is removed first, and the new file is opened
/// exclusively without following links: a link made in between fails the write instead of
/// redirecting it.
bool writeSynced(const fs::path& path, std::string_view bytes, std::string& error) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(error, "cannot remove", path, errno);
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return fail(error, "cannot create", path, errno);
  if (!writeAll(fd.get(), bytes)) return fail(error, "cannot write", path, errno);
  if (::fsync(fd.get()) != 0) return fail(error, "cannot sync", path, errno);
  if (fd.close() != 0) return fail(error, "cannot close", path, errno);
  return true;
}

bool syncDirectory(const fs::path& dir, std::string& error) {
  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return fail(error, "cannot open directory", dir, errno);
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(error, "cannot sync directory", dir, errno);
  return true;
}

fs::path directoryOf(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
  fs::path result = path;
  result += suffix;
  return result;
}

/// Makes `backup` hold what `target` holds now, replacing any older backup atomically.
bool keepBackup(const fs::path& target, const fs::path& backup, std::string& error) {
  const fs::path staging = withSuffix(backup, ".tmp");
  if (::unlink(staging.c_str()) != 0 && errno != ENOENT) return fail(error, "cannot remove", staging, errno);
  // Only a regular file is worth keeping: a link or FIFO at the target is replaced, not kept.
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  if (::link(target.c_str(), staging.c_str()) != 0) {
    if (errno == ENOENT) return true;  // nothing to keep yet
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK && errno != ENOSYS) {
      return fail(error, "cannot link", staging, errno);
    }
    std::string old;
    switch (DurableFile::read(target, SIZE_MAX - 1, old, error)) {
      case DurableFile::ReadStatus::Missing:
        return true;
      case DurableFile::ReadStatus::TooLarge:
      case DurableFile::ReadStatus::Failed:
        return false;
      case DurableFile::ReadStatus::Ok:
        break;
    }
    if (!writeSynced(staging, old, error)) {
      ::unlink(staging.c_str());
      return false;
    }
  }
  if (::rename(staging.c_str(), backup.c_str()) != 0) {
    const int err = errno;
    ::unlink(staging.c_str());
    return fail(error, "cannot rename to", backup, err);
  }
  return true;
}

}  // namespace

DurableFile::ReadStatus DurableFile::read(const fs::path& path, std::size_t maxBytes, std::string& bytes,
                                          std::string& error) {
  switch (readRegularFile(path.string(), maxBytes, bytes, error, false)) {
    case FileReadStatus::Ok:
      return ReadStatus::Ok;
    case FileReadStatus::Missing:
      return ReadStatus::Missing;
    case FileReadStatus::TooLarge:
      return ReadStatus::TooLarge;
    case FileReadStatus::NotRegular:
    case FileReadStatus::Failed:
      break;
  }
  return ReadStatus::Failed;
}

bool DurableFile::replace(const fs::path& target, std::string_view bytes, const fs::path& backup,
                          std::string& error) {
  const fs::path temporary = withSuffix(target, ".tmp");
  if (!writeSynced(temporary, bytes, error)) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (!backup.empty() && !keepBackup(target, backup, error)) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    return fail(error, "cannot rename to", target, err);
  }
  return syncDirectory(directoryOf(target), error);
}

std::optional<fs::path> DurableFile::moveAside(const fs::path& path, const std::string& suffix,
                                               std::string& error) {
  for (int n = 1; n < 100000; ++n) {
    const fs::path candidate = withSuffix(path, suffix + std::to_string(n));
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      if (::unlink(path.c_str()) != 0) {
        fail(error, "cannot remove", path, errno);
        return std::nullopt;
      }
      syncDirectory(directoryOf(path), error);  // the move is done; syncing is best effort
      error.clear();
      return candidate;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != ENOTSUP && errno != EXDEV && errno != EMLINK && errno != ENOSYS) {
      fail(error, "cannot move aside", path, errno);
      return std::nullopt;
    }
    // No hard links here: check, then rename. Only this process writes the data directory.
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) == 0) continue;
    if (::rename(path.c_str(), candidate.c_str()) != 0) {
      fail(error, "cannot move aside", path, errno);
      return std::nullopt;
    }
    syncDirectory(directoryOf(path), error);
    error.clear();
    return candidate;
  }
  error = "no free name to move " + path.string() + " aside";
  return std::nullopt;
}

}  // namespace tc

/*
 * Reads a whole regular file into memory under a size cap, and answers simple questions about
 * paths. The outcome is returned as a status, with a readable message in `error` for failures
 * other than a missing file; `bytes` holds data only on success.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tc {

namespace {
FileReadStatus fail(std::string& error, const std::string& path, const std::string& why, FileReadStatus s) {
  error = path + ": " + why;
  return s;
}
}  // namespace

FileReadStatus readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                               std::string& error, bool followLinks) {
  bytes.clear();
  error.clear();
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return FileReadStatus::Missing;
    if (err == ELOOP)
      return fail(error, path, "is a symbolic link, not a regular file", FileReadStatus::NotRegular);
    return fail(error, path, std::string("cannot open (") + std::strerror(err) + ")", FileReadStatus::Failed);
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the one read even if the path
  // is replaced meanwhile.
  if (::fstat(fd, &info) != 0)
    return fail(error, path, std::string("cannot stat (") + std::strerror(errno) + ")",
                FileReadStatus::Failed);
  if (!S_ISREG(info.st_mode)) return fail(error, path, "not a regular file", FileReadStatus::NotRegular);
  const auto tooLarge = [&] {
    return fail(error, path, "larger than " + std::to_string(maxBytes) + " bytes", FileReadStatus::TooLarge);
  };
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; try again.
      if (errno == EINTR) continue;
      const int err = errno;
      bytes.clear();
      return fail(error, path, std::string("cannot read (") + std::strerror(err) + ")",
                  FileReadStatus::Failed);
    }
    if (n == 0) break;
    // The file may grow while it is read: the cap holds whatever its size said.
    if (static_cast<std::size_t>(n) > maxBytes - bytes.size()) {
      // The subtraction above cannot wrap, as the size never passes the cap. With a cap of 100000
      // and 65536 bytes held, 34464 more fit and 34465 are refused.
      bytes.clear();
      return tooLarge();
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return FileReadStatus::Ok;
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  // Follows links, so a link to a regular file counts.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  // Does not follow links, so a dangling link still exists.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace tc

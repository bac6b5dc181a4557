#include "platform/sdk/InstallId.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

namespace tc::sdk {

std::string InstallId::random() {
  std::random_device rd;  // the system's random source, never a seeded engine
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = rd();
    for (int d = 0; d < 8; ++d, v >>= 4) out += kHex[v & 0xf];
  }
  return out;
}

bool InstallId::wellFormed(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

const std::string& InstallId::get(std::string* problem) {
  if (!id_.empty()) return id_;
  if (!file_.empty()) {
    std::ifstream in(file_);
    std::string line;
    if (in && std::getline(in, line) && wellFormed(line)) return id_ = line;
  }
  id_ = random();
  if (file_.empty()) return id_;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // A fresh file of our own (a damaged one is replaced): written to a temporary name, then
  // renamed over, so a crash leaves either no id or a whole one.
  const std::filesystem::path tmp = file_.string() + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const std::string text = id_ + "\n";
  bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (ok) ok = ::rename(tmp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    if (problem)
      *problem = "cannot keep the install id in " + file_.string() + ": " + std::strerror(err ? err : errno) +
                 "; it lasts for this run only";
  }
  return id_;
}

void InstallId::forget() {
  id_.clear();
  if (file_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

}  // namespace tc::sdk

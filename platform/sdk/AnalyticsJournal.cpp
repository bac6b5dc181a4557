#include "platform/sdk/AnalyticsJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "platform/core/FileRead.h"
#include "platform/core/JsonFile.h"
#include "platform/store/DurableFile.h"

namespace tc::sdk {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err = errno) {
  throw std::system_error(err, std::generic_category(), what + " " + path.string());
}

void syncFolder(const std::filesystem::path& folder) {
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) fail("cannot open folder", folder);
  ::fsync(dfd);
  ::close(dfd);
}

/// Opens `path` for appending, creating it; refuses anything but a regular file (no link is
/// followed, and a FIFO is not waited on).
int openRegularForAppend(const std::filesystem::path& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (errno == ELOOP) fail("not a regular file (a symbolic link):", path);
    fail("cannot open", path);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail("not a regular file:", path, EINVAL);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

AnalyticsJournal::~AnalyticsJournal() {
  closeFd();
}

void AnalyticsJournal::closeFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AnalyticsJournal::writeAll(int fd, const std::string& data, const std::filesystem::path& path) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = writer_ ? writer_(fd, p, left) : ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    if (n == 0) fail("cannot write", path, ENOSPC);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void AnalyticsJournal::openForAppend() {
  closeFd();
  fd_ = openRegularForAppend(file_);
  struct stat info {};
  goodLength_ = ::fstat(fd_, &info) == 0 ? info.st_size : 0;
  mustTruncate_ = false;
}

std::filesystem::path AnalyticsJournal::setAside(const std::vector<Entry>& entries) {
  std::filesystem::path aside = file_;
  aside += ".rejected";
  const int fd = openRegularForAppend(aside);
  std::string text;
  for (const Entry& e : entries) text.append(e.json).push_back('\n');
  try {
    writeAll(fd, text, aside);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::fdatasync(fd);
  ::close(fd);
  return aside;
}

std::size_t AnalyticsJournal::attach() {
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  openForAppend();
  return static_cast<std::size_t>(goodLength_);
}

AnalyticsJournal::Scan AnalyticsJournal::scan(const std::filesystem::path& file, std::size_t length) {
  Scan result;
  if (length > FileCaps::kQueue) {
    result.tooLarge = true;
    return result;
  }
  std::string text, error;
  // The file may have grown since `length` was taken (lines appended meanwhile): those are not
  // read here, so the cap is checked against the larger size.
  switch (readRegularFile(file.string(), FileCaps::kQueue + (64u << 20), text, error, false)) {
    case FileReadStatus::Ok:
    case FileReadStatus::Missing:
      break;
    case FileReadStatus::TooLarge:
      result.tooLarge = true;
      return result;
    case FileReadStatus::NotRegular:
    case FileReadStatus::Failed:
      throw std::system_error(EINVAL, std::generic_category(), error);
  }
  text.resize(std::min(text.size(), length));
  std::unordered_map<std::string, std::size_t> index;  // id -> position in entries
  std::vector<Entry> entries;
  std::vector<bool> removed;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    const std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    const auto j = jsonDepthWithin(line) ? nlohmann::json::parse(line, nullptr, false) : nlohmann::json();
    if (j.is_object() && j.contains("remove") && j["remove"].is_array()) {
      for (const auto& id : j["remove"]) {
        if (!id.is_string()) continue;
        auto it = index.find(id.get<std::string>());
        if (it != index.end()) removed[it->second] = true;
      }
    } else if (j.is_object() && j.contains("id") && j["id"].is_string()) {
      std::string id = j["id"].get<std::string>();
      if (index.count(id)) continue;  // written twice: keep the first
      index.emplace(id, entries.size());
      entries.push_back({std::move(id), std::string(line)});
      removed.push_back(false);
    } else {
      ++result.skippedLines;
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!removed[i]) result.live.push_back(std::move(entries[i]));
  return result;
}

std::filesystem::path AnalyticsJournal::moveAside() {
  closeFd();
  std::string error;
  auto aside = DurableFile::moveAside(file_, ".oversized-", error);
  if (!aside) throw std::system_error(EIO, std::generic_category(), error);
  return *aside;
}

std::vector<AnalyticsJournal::Entry> AnalyticsJournal::open(std::size_t* skippedLines) {
  const std::size_t length = attach();
  Scan found = scan(file_, length);
  if (found.tooLarge) moveAside();
  std::deque<Entry> live(std::make_move_iterator(found.live.begin()),
                         std::make_move_iterator(found.live.end()));
  compact(live);
  if (skippedLines) *skippedLines = found.skippedLines;
  return {std::make_move_iterator(live.begin()), std::make_move_iterator(live.end())};
}

void AnalyticsJournal::append(const std::vector<Entry>& added, const std::vector<std::string>& removed) {
  if (fd_ < 0) openForAppend();
  if (mustTruncate_) {
    if (::ftruncate(fd_, goodLength_) != 0) fail("cannot cut back", file_);
    mustTruncate_ = false;
  }
  std::string data;
  for (const auto& e : added) {
    data += e.json;
    data += '\n';
  }
  if (!removed.empty()) {
    data += nlohmann::json{{"remove", removed}}.dump();
    data += '\n';
  }
  if (data.empty()) return;
  try {
    writeAll(fd_, data, file_);
    if (::fdatasync(fd_) != 0) fail("cannot sync", file_);
  } catch (...) {
    // Whatever part of the write reached the file goes again, so that the next write starts a
    // line of its own; if that fails too, it is tried again before the next write.
    mustTruncate_ = ::ftruncate(fd_, goodLength_) != 0;
    throw;
  }
  goodLength_ += static_cast<off_t>(data.size());
  lines_ += added.size() + (removed.empty() ? 0 : 1);
}

void AnalyticsJournal::compact(const std::deque<Entry>& live) {
  std::filesystem::path tmp = file_;
  tmp += ".tmp";
  std::string data;
  for (const auto& e : live) {
    data += e.json;
    data += '\n';
  }
  // A stale temporary file (or a link planted there) is removed, not written through.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) fail("cannot remove", tmp);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot create", tmp);
  try {
    writeAll(fd, data, tmp);
    if (::fsync(fd) != 0) fail("cannot sync", tmp);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) fail("cannot replace", file_);
  syncFolder(file_.parent_path());
  openForAppend();  // the old descriptor still points at the replaced file
  lines_ = live.size();
}

}  // namespace tc::sdk

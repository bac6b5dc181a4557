#include "platform/sdk/AnalyticsJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <unordered_map>

namespace tc::sdk {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void writeAll(int fd, const std::string& data, const std::filesystem::path& path) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", path);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void syncFolder(const std::filesystem::path& folder) {
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) fail("cannot open folder", folder);
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

AnalyticsJournal::~AnalyticsJournal() {
  closeFd();
}

void AnalyticsJournal::closeFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AnalyticsJournal::openForAppend() {
  closeFd();
  fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) fail("cannot open", file_);
}

std::vector<AnalyticsJournal::Entry> AnalyticsJournal::open(std::size_t* skippedLines) {
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> index;  // id -> position in entries
  std::vector<bool> removed;
  std::size_t skipped = 0;
  {
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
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
        entries.push_back({std::move(id), line});
        removed.push_back(false);
      } else {
        ++skipped;
      }
    }
  }
  std::deque<Entry> live;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!removed[i]) live.push_back(std::move(entries[i]));
  }
  compact(live);
  if (skippedLines) *skippedLines = skipped;
  return {std::make_move_iterator(live.begin()), std::make_move_iterator(live.end())};
}

void AnalyticsJournal::append(const std::vector<Entry>& added, const std::vector<std::string>& removed) {
  if (fd_ < 0) openForAppend();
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
  writeAll(fd_, data, file_);
  if (::fdatasync(fd_) != 0) fail("cannot sync", file_);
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
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot create", tmp);
  try {
    writeAll(fd, data, tmp);
    if (::fsync(fd) != 0) fail("cannot sync", tmp);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) fail("cannot replace", file_);
  syncFolder(file_.parent_path());
  openForAppend();  // the old descriptor still points at the replaced file
  lines_ = live.size();
}

}  // namespace tc::sdk

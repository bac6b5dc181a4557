#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace tc::sdk {

/// The analytics queue on disk: an append-only file, one JSON object a line.
///   {"id":"…", …}          an event; the line is the event's wire form
///   {"remove":["…", …]}    events that were delivered or dropped
/// Reading skips lines that do not parse (a torn last line after a crash, garbage). Not thread-safe.
/// I/O failures throw std::system_error naming the file.
class AnalyticsJournal {
 public:
  struct Entry {
    std::string id;
    std::string json;
  };

  explicit AnalyticsJournal(std::filesystem::path file) : file_(std::move(file)) {}
  ~AnalyticsJournal();
  AnalyticsJournal(const AnalyticsJournal&) = delete;
  AnalyticsJournal& operator=(const AnalyticsJournal&) = delete;

  /// Reads the events still queued, in the order they were added, and rewrites the file with only
  /// them (which also clears a torn tail). Creates the file and its folder when missing.
  std::vector<Entry> open(std::size_t* skippedLines = nullptr);
  /// One write, then fdatasync: the lines of `added`, then one remove line for `removed` if not empty.
  void append(const std::vector<Entry>& added, const std::vector<std::string>& removed);
  /// Crash-safe rewrite holding exactly `live`: temporary file, fsync, rename over, fsync of the folder.
  void compact(const std::deque<Entry>& live);
  /// Lines in the file since the last open or compaction.
  std::size_t lineCount() const { return lines_; }
  const std::filesystem::path& path() const { return file_; }

 private:
  void openForAppend();
  void closeFd();

  std::filesystem::path file_;
  int fd_ = -1;
  std::size_t lines_ = 0;
};

}  // namespace tc::sdk

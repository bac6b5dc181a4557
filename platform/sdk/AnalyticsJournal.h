#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tc::sdk {

/// The analytics queue on disk: an append-only file, one JSON object a line.
///   {"id":"…", …}          an event; the line is the event's wire form
///   {"remove":["…", …]}    events that were delivered or dropped
/// Reading skips lines that do not parse (a torn last line after a crash, garbage). Only a regular
/// file is used: a link, FIFO or device at the path is refused, and the temporary file of a
/// rewrite is created afresh (never through a link planted there). Not thread-safe, apart from
/// scan(), which touches no member. I/O failures throw std::system_error naming the file.
class AnalyticsJournal {
 public:
  struct Entry {
    std::string id;
    std::string json;
  };
  /// What scan() found: the live events in the order they were added.
  struct Scan {
    std::vector<Entry> live;
    std::size_t skippedLines = 0;
    bool tooLarge = false;  ///< the file held more than the queue's size cap; nothing was read
  };
  /// The system call that writes; replaceable to inject failures (a full disk) in tests.
  using Writer = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

  explicit AnalyticsJournal(std::filesystem::path file) : file_(std::move(file)) {}
  ~AnalyticsJournal();
  AnalyticsJournal(const AnalyticsJournal&) = delete;
  AnalyticsJournal& operator=(const AnalyticsJournal&) = delete;

  void setWriter(Writer writer) { writer_ = std::move(writer); }

  /// Reads the events still queued, in the order they were added, and rewrites the file with only
  /// them (which also clears a torn tail). Creates the file and its folder when missing. A file
  /// over the size cap is moved aside (kept, as `<file>.oversized-N`) and a new queue started.
  std::vector<Entry> open(std::size_t* skippedLines = nullptr);

  /// The two halves of open(), for a caller that reads the old queue on another thread while
  /// appending to it: attach() opens the file for appending (creating it and its folder) and
  /// returns its length; scan() reads the first `length` bytes of `file`.
  std::size_t attach();
  static Scan scan(const std::filesystem::path& file, std::size_t length);
  /// Appends the lines of `entries` to `<file>.rejected` (a regular file, no link followed) and
  /// syncs it; returns its name. For events the collector can never accept. Throws on failure.
  std::filesystem::path setAside(const std::vector<Entry>& entries);
  /// Moves an oversized file aside (see open()); returns the name it was kept under.
  std::filesystem::path moveAside();

  /// One write, then fdatasync: the lines of `added`, then one remove line for `removed` if not
  /// empty. On any failure (a full disk) the file is cut back to its length before the write, so
  /// no partial line is left for the next write to join, and the error is thrown.
  void append(const std::vector<Entry>& added, const std::vector<std::string>& removed);
  /// Crash-safe rewrite holding exactly `live`: temporary file, fsync, rename over, fsync of the folder.
  void compact(const std::deque<Entry>& live);
  /// Lines in the file since the last open or compaction.
  std::size_t lineCount() const { return lines_; }
  const std::filesystem::path& path() const { return file_; }

 private:
  void openForAppend();
  void closeFd();
  void writeAll(int fd, const std::string& data, const std::filesystem::path& path);

  std::filesystem::path file_;
  int fd_ = -1;
  std::size_t lines_ = 0;
  off_t goodLength_ = 0;       ///< length of the file up to its last complete write
  bool mustTruncate_ = false;  ///< a failed write could not be cut back yet
  Writer writer_;
};

}  // namespace tc::sdk

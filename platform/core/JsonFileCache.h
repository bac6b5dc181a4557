#pragma once
#include <cstddef>
#include <list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tc {

/// Parsed JSON files kept for the next reader: a scene loaded level after level and the prefabs
/// and materials every scene shares are parsed once. Each read still reads the file and compares
/// its bytes' size and hash with what was parsed, so a file changed on disk is parsed afresh
/// (timestamps are too coarse to tell two quick writes apart). Holds at most `capacityBytes` of
/// source text; the least recently read files go first. Main thread only.
class JsonFileCache {
 public:
  explicit JsonFileCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}

  /// The parsed document at `path` (at most `maxBytes`); throws ContentError as readJsonFile().
  std::shared_ptr<const nlohmann::json> read(const std::string& path, std::size_t maxBytes);
  void clear() { entries_.clear(); }
  std::size_t parses() const { return parses_; }  ///< documents parsed so far (hits are not)

 private:
  struct Entry {
    std::string path;
    std::size_t bytes = 0;
    std::size_t hash = 0;
    std::shared_ptr<const nlohmann::json> doc;
  };
  std::list<Entry> entries_;  // most recently read first
  std::size_t capacity_;
  std::size_t parses_ = 0;
};

}  // namespace tc

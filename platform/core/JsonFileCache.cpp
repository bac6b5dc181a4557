/*
 * Serves parsed JSON by path from a list ordered by last read, dropping entries when their source
 * text outgrows the capacity.
 */
#include "platform/core/JsonFileCache.h"

#include <functional>
#include <string_view>

#include "platform/core/JsonFile.h"

namespace tc {

std::shared_ptr<const nlohmann::json> JsonFileCache::read(const std::string& path, std::size_t maxBytes) {
  const std::string text = readJsonFileText(path, maxBytes);
  const std::size_t hash = std::hash<std::string_view>{}(text);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->path != path) continue;
    if (it->bytes == text.size() && it->hash == hash) {
      // Splicing relinks the node without copying it, so `it` is still valid below.
      entries_.splice(entries_.begin(), entries_, it);
      return it->doc;
    }
    entries_.erase(it);
    break;
  }
  auto doc = std::make_shared<const nlohmann::json>(parseJsonText(text, path));
  ++parses_;
  if (text.size() > capacity_) return doc;  // too large to keep: parsed for this reader only
  entries_.push_front({path, text.size(), hash, doc});
  std::size_t held = 0;
  // Walks newest first. An entry that overflows is dropped, yet smaller older ones can stay:
  // capacity 100 with sizes 60, 50, 30 keeps 60 and 30.
  for (auto it = entries_.begin(); it != entries_.end();) {
    held += it->bytes;
    if (held > capacity_) {
      held -= it->bytes;
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return doc;
}

}  // namespace tc

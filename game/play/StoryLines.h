#pragma once
#include <string>

namespace tc {

/// The dialogue lines of the story levels, kept as content in <content>/story/lines.json:
/// {"<level>": {"<step>": "<speaker prefix><text>"}}. Read once per content folder, on first use.
class StoryLines {
 public:
  /// The line of a level's step; empty (with one log line) when the content has none.
  static std::string get(int level, int step);
  /// Path of the lines file under the engine's content folder.
  static std::string path();
};

}  // namespace tc

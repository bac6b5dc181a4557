/*
 * Loads JSON text from disk and parses it, reporting unreadable, too deeply nested or malformed
 * input as a ContentError that names the file. The text is read under a size cap, then its nesting
 * is measured on the raw characters, and only then does the parser see it. That order matters,
 * since the depth limit has to hold before anything recursive touches the document.
 */
#include "platform/core/JsonFile.h"

#include <optional>
#include <vector>

#include "platform/core/ContentError.h"

namespace tc {

namespace {

// One open container during the walk: the current element's index for an array, the last key read
// for an object.
struct Level {
  bool array = false;
  std::size_t index = 0;
  std::string key;
};

/// Escapes a key for a JSON pointer ("~" as "~0", "/" as "~1").
std::string pointerToken(const std::string& key) {
  // Each source character is escaped once, in a single pass: "a/~b" becomes "a~1~0b". Replacing
  // "/" first and "~" afterwards would escape the new "~1" again.
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

/// Walks the text once, tracking only brackets, strings and separators. Returns the JSON path
/// of the first container deeper than `maxDepth`, or nothing.
std::optional<std::string> tooDeep(std::string_view text, int maxDepth) {
  std::vector<Level> stack;
  // `expectKey` is set after "{" or after a comma in an object; it tells a key string from a value
  // string.
  bool inString = false, escaped = false, expectKey = false, readingKey = false;
  std::string key;
  for (const char c : text) {
    if (inString) {
      // An escaped character is taken as it is, so an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
        if (readingKey) key += c;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
        if (readingKey) {
          stack.back().key = key;
          readingKey = false;
        }
      } else if (readingKey) {
        key += c;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        if (expectKey && !stack.empty() && !stack.back().array) {
          readingKey = true;
          key.clear();
          expectKey = false;
        }
        break;
      case '{':
      case '[':
        // The stack size is the current depth, so this bracket would go one level too deep. With a
        // limit of 2, {"a":[0,{ stops at the second "{" and returns "/a/1".
        if (static_cast<int>(stack.size()) >= maxDepth) {
          std::string path;
          for (const Level& l : stack)
            path += "/" + (l.array ? std::to_string(l.index) : pointerToken(l.key));
          return path;
        }
        stack.push_back({c == '[', 0, {}});
        expectKey = c == '{';
        break;
      case '}':
      case ']':
        // Any closer pops any container and a stray one is ignored; mismatched brackets are the
        // parser's to report.
        if (!stack.empty()) stack.pop_back();
        expectKey = false;
        break;
      case ',':
        if (!stack.empty()) {
          if (stack.back().array)
            ++stack.back().index;
          else
            expectKey = true;
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

/// The deepest nesting of `text`, counting brackets outside strings only: the quick pass every
/// file gets. tooDeep() walks it again, keys and all, only for a file over the limit.
int maxNesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Stray closers never take the depth below zero, which matches the stack in tooDeep(), so
      // both walks agree on the depth.
      if (++depth > deepest) deepest = depth;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool jsonDepthWithin(std::string_view text, int maxDepth) {
  return maxNesting(text) <= maxDepth || !tooDeep(text, maxDepth);
}

void checkJsonDepth(std::string_view text, const std::string& file) {
  // A depth equal to the limit passes: 64 nested arrays are accepted, a 65th is refused.
  if (maxNesting(text) <= kMaxJsonDepth) return;
  if (auto path = tooDeep(text, kMaxJsonDepth))
    throw ContentError(file, *path,
                       "arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
}

nlohmann::json parseJsonText(std::string_view text, const std::string& file) {
  checkJsonDepth(text, file);
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {  // parse_error, and out_of_range for numbers too large
    // The JSON path is empty because no value exists yet; the parser's own message gives the
    // position.
    throw ContentError(file, "", std::string("not valid JSON: ") + e.what());
  }
}

nlohmann::json readJsonFile(const std::string& path, std::size_t maxBytes) {
  return parseJsonText(readJsonFileText(path, maxBytes), path);
}

std::string readJsonFileText(const std::string& path, std::size_t maxBytes) {
  std::string text, error;
  // Every status but Ok throws, so the text is returned only after a complete read.
  switch (readRegularFile(path, maxBytes, text, error)) {
    case FileReadStatus::Ok:
      break;
    case FileReadStatus::Missing:
      // The reader leaves `error` empty for a missing file, so the wording is supplied here.
      throw ContentError(path, "", "cannot open file (it does not exist)");
    case FileReadStatus::NotRegular:
      throw ContentError(path, "", "not a regular file");
    case FileReadStatus::TooLarge:
      throw ContentError(path, "", "larger than " + std::to_string(maxBytes) + " bytes");
    case FileReadStatus::Failed:
      // Relies on `error` starting with the path and a two-character separator. Both are cut off
      // because ContentError is given the path separately.
      throw ContentError(path, "", error.substr(path.size() + 2));
  }
  return text;
}

}  // namespace tc

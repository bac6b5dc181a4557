#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/FileRead.h"

namespace tc {

/// Deepest nesting of arrays and objects accepted in any JSON the game reads (the deepest shipped
/// file nests 14 levels). Deeper documents are refused before they are parsed: the loaders
/// recurse over what they read, and a file of 10,000 nested children would overflow the stack.
constexpr int kMaxJsonDepth = 64;

/// Throws ContentError naming `file` and the JSON path of the first array or object nested deeper
/// than kMaxJsonDepth. Malformed text is left for the parser to report.
void checkJsonDepth(std::string_view text, const std::string& file);
/// As checkJsonDepth(), without throwing: true when within the limit.
bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

/// Parses JSON text read from `file`; throws ContentError naming the file: nested too deeply, or
/// not valid JSON (with the parser's position).
nlohmann::json parseJsonText(std::string_view text, const std::string& file);

/// Reads and parses a JSON file of at most `maxBytes`. Throws ContentError naming the file: it is
/// missing, cannot be opened, is not a regular file, is larger than `maxBytes`, is nested too
/// deeply or is not valid JSON.
nlohmann::json readJsonFile(const std::string& path, std::size_t maxBytes = FileCaps::kContent);
/// The text of such a file, unparsed; throws ContentError as readJsonFile() does for a file that
/// is missing, not regular, too large or unreadable.
std::string readJsonFileText(const std::string& path, std::size_t maxBytes = FileCaps::kContent);

}  // namespace tc

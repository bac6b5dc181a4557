#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace tc {

/// Reads and parses a JSON file. Throws ContentError naming the file: it cannot be opened,
/// or it is not valid JSON (with the parser's position).
nlohmann::json readJsonFile(const std::string& path);

}  // namespace tc

#include "platform/core/JsonFile.h"

#include <fstream>
#include <sstream>

#include "platform/core/ContentError.h"

namespace tc {

nlohmann::json readJsonFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(path, "", "cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::exception& e) {  // parse_error, and out_of_range for numbers too large
    throw ContentError(path, "", std::string("not valid JSON: ") + e.what());
  }
}

}  // namespace tc

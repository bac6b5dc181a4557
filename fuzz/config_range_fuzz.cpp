// Numbers in the --config file: one setting of the shipped defaults given a fuzzed value. Either
// the file is refused naming that setting, or the services read back exactly the number written:
// an integer wider than its field must never be cut to a different value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/FuzzDir.h"
#include "game/state/GameConfig.h"
#include "platform/core/ContentError.h"

namespace {
const std::string kDefaults = TC_SOURCE_DIR "/content/config/default.json";

void numbersIn(const nlohmann::json& j, const std::string& path, std::vector<std::string>& out) {
  if (j.is_object())
    for (auto& [k, v] : j.items()) numbersIn(v, path + "/" + k, out);
  else if (j.is_number())
    out.push_back(path);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> keys = [] {
    tc::GameConfig::load(kDefaults, "");
    std::vector<std::string> found;
    numbersIn(tc::GameConfig::get(), "", found);
    return found;
  }();
  if (size < 1 || keys.empty()) return 0;
  const std::string& key = keys[data[0] % keys.size()];
  // The rest is the number's text, as written in the file.
  std::string number(reinterpret_cast<const char*>(data + 1), size - 1);
  if (number.find_first_not_of("0123456789+-.eE") != std::string::npos || number.size() > 40) return 0;
  nlohmann::json value = nlohmann::json::parse(number, nullptr, false);
  if (!value.is_number()) return 0;
  nlohmann::json over;
  over[nlohmann::json::json_pointer(key)] = value;
  const auto file = tc::fuzz::scratchDir() / "config.json";
  tc::fuzz::writeFile(file, over.dump());
  try {
    tc::GameConfig::load(kDefaults, file.string());
  } catch (const tc::ContentError& e) {
    if (e.file() != file.string() || e.jsonPath() != key) std::abort();
    return 0;
  }
  const nlohmann::json& got = tc::GameConfig::get().at(nlohmann::json::json_pointer(key));
  if (got.is_number_integer()) {
    const int read = tc::GameConfig::value<int>(key, -12345);
    if (static_cast<double>(read) != got.get<double>()) std::abort();
  } else if (!std::isfinite(got.get<double>())) {
    std::abort();
  }
  return 0;
}

// The --config file laid over the shipped defaults: any bytes either load or fail with a
// ContentError naming the file (exit status 4); nothing else may escape. A file that loads must
// leave settings of the defaults' shape, so that the services read them as they do at start-up
// without surprises.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzDir.h"
#include "game/state/GameConfig.h"
#include "platform/core/ContentError.h"
#include "platform/sdk/AdNetworkBehaviour.h"

namespace {
const std::string kDefaults = TC_SOURCE_DIR "/content/config/default.json";

bool sameShape(const nlohmann::json& shape, const nlohmann::json& value) {
  if (shape.is_number() != value.is_number()) return false;
  if (!shape.is_number() && shape.type() != value.type()) return false;
  if (shape.is_number_integer() && !value.is_number_integer()) return false;
  if (shape.is_object()) {
    for (auto& [k, v] : shape.items())
      if (!value.contains(k) || !sameShape(v, value[k])) return false;
    return value.size() == shape.size();
  }
  // Array elements may leave out keys of the default's first element, never change their types.
  if (shape.is_array() && !shape.empty())
    for (auto& v : value) {
      if (shape[0].is_object()) {
        if (!v.is_object()) return false;
        for (auto& [k, x] : v.items())
          if (!shape[0].contains(k) || !sameShape(shape[0][k], x)) return false;
      } else if (!sameShape(shape[0], v)) {
        return false;
      }
    }
  return true;
}

// The reads of the services at start-up.
void readLikeTheGame(const nlohmann::json& all) {
  for (const auto& entry : all.at("promotion")) {
    (void)entry.value("name", "");
    (void)entry.value("textUrl", "");
  }
  for (const char* section : {"adnet1", "adnet2"}) {
    tc::sdk::AdNetworkBehaviour b;
    for (auto& [key, v] : all.at(section).items()) {
      try {
        b.configure(key, v.is_string()    ? v.get<std::string>()
                         : v.is_boolean() ? (v.get<bool>() ? "1" : "0")
                                          : v.dump());
      } catch (const std::invalid_argument&) {
        // reported as a bad setting
      }
    }
  }
  (void)tc::GameConfig::value<std::string>("/analytics/endpoint", "");
  (void)tc::GameConfig::value<int>("/analytics/maxQueue", 0);
  (void)tc::GameConfig::value<bool>("/ads/testAds", false);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const nlohmann::json defaults = [] {
    tc::GameConfig::load(kDefaults, "");
    return tc::GameConfig::get();
  }();
  const auto file = tc::fuzz::scratchDir() / "config.json";
  tc::fuzz::writeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    tc::GameConfig::load(kDefaults, file.string());
  } catch (const tc::ContentError& e) {
    if (e.file() != file.string()) std::abort();
    return 0;
  }
  if (!sameShape(defaults, tc::GameConfig::get())) std::abort();
  readLikeTheGame(tc::GameConfig::get());
  return 0;
}

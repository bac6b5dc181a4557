#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace tc {

/// Service settings: ad ids, analytics keys and endpoint, promotion entries, store and privacy
/// links, and the ad-network stand-ins' behaviour. Defaults come from content/config/default.json;
/// a --config file overrides them key by key. A key the defaults do not know, or a value of
/// another type, is an error naming the file and the key.
class GameConfig {
 public:
  /// Loads defaults and the optional override; throws ContentError.
  static void load(const std::string& defaultsFile, const std::string& overrideFile);
  /// The merged settings (the defaults alone before load).
  static const nlohmann::json& get();
  /// A value by JSON pointer ("/ads/testAds"); `def` when absent.
  template <class T>
  static T value(const std::string& pointer, const T& def) {
    const auto& j = get();
    nlohmann::json::json_pointer p(pointer);
    if (!j.contains(p)) return def;
    try {
      return j.at(p).get<T>();
    } catch (const std::exception&) {
      return def;
    }
  }
  /// Replaces the settings (tests), merged over the current defaults with the same checks.
  static void setForTests(const nlohmann::json& overrides);
  static void reset();
};

}  // namespace tc

#include "game/state/GameConfig.h"

#include <fstream>
#include <sstream>

#include "platform/core/ContentError.h"
#include "platform/core/JsonFile.h"

namespace tc {

using nlohmann::json;

namespace {
json& defaults() {
  static json d = json::object();
  return d;
}
json& merged() {
  static json m = json::object();
  return m;
}

bool sameType(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return !(a.is_number_integer() && !b.is_number_integer());
  return a.type() == b.type();
}

const char* typeName(const json& j) {
  if (j.is_boolean()) return "a boolean";
  if (j.is_number_integer()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return "null";
}

// Overlays `over` onto `base`, checking every key and type against `shape`.
void overlay(json& base, const json& over, const json& shape, const std::string& file,
             const std::string& path) {
  if (!over.is_object()) throw ContentError(file, path, "expected an object");
  for (auto& [k, v] : over.items()) {
    std::string p = path + "/" + k;
    if (!shape.contains(k)) throw ContentError(file, p, "unknown setting '" + k + "'");
    const json& s = shape[k];
    if (!sameType(s, v)) throw ContentError(file, p, std::string("expected ") + typeName(s));
    if (v.is_object()) {
      overlay(base[k], v, s, file, p);
    } else if (v.is_array()) {
      // Arrays replace the default; elements must look like the default's first element.
      if (!s.empty())
        for (size_t i = 0; i < v.size(); ++i) {
          std::string ip = p + "/" + std::to_string(i);
          if (!sameType(s[0], v[i])) throw ContentError(file, ip, std::string("expected ") + typeName(s[0]));
          if (s[0].is_object()) {
            json full = s[0];
            overlay(full, v[i], s[0], file, ip);
          }
        }
      base[k] = v;
    } else {
      base[k] = v;
    }
  }
}
}  // namespace

void GameConfig::load(const std::string& defaultsFile, const std::string& overrideFile) {
  json d = readJsonFile(defaultsFile);
  if (!d.is_object()) throw ContentError(defaultsFile, "", "expected an object");
  json m = d;
  if (!overrideFile.empty()) overlay(m, readJsonFile(overrideFile), d, overrideFile, "");
  defaults() = std::move(d);
  merged() = std::move(m);
}

const json& GameConfig::get() {
  return merged();
}

void GameConfig::setForTests(const json& overrides) {
  json m = defaults();
  overlay(m, overrides, defaults(), "(test)", "");
  merged() = std::move(m);
}

void GameConfig::reset() {
  merged() = defaults();
}

}  // namespace tc

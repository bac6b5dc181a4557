/*
 * Keeps two process-wide JSON trees: the defaults, which double as the schema for overrides, and
 * the merged settings that get returns. overlay walks an override recursively, compares its keys
 * and types with the defaults and has its numbers checked against kRanges. load and setForTests
 * build the new tree in a local and move it in last, so a ContentError leaves the current settings
 * untouched.
 */
#include "game/state/GameConfig.h"

#include "platform/core/ContentError.h"
#include "platform/core/JsonFile.h"

namespace tc {

using nlohmann::json;

namespace {
// A local static is built on first use, so it is ready even if asked for while other files'
// statics are being initialised.
json& defaults() {
  static json d = json::object();
  return d;
}
json& merged() {
  static json m = json::object();
  return m;
}

bool sameType(const json& a, const json& b) {
  // An integer default refuses 1.5, while a default of 1.5 accepts 2. Numbers are handled before
  // type(), which would tell signed from unsigned integers.
  if (a.is_number() && b.is_number()) return !(a.is_number_integer() && !b.is_number_integer());
  return a.type() == b.type();
}

const char* typeName(const json& j) {
  if (j.is_boolean()) return "a boolean";
  // Asked before is_number, which is true for integers as well.
  if (j.is_number_integer()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return "null";
}

struct Range {
  const char* pointer;  ///< "/adnetN/..." stands for both networks
  double min, max;
  const char* unit;
};

// The values the services accept. Integers not listed must fit the int they are read into.
constexpr Range kRanges[] = {
    {"/ads/bannerType", 0, 1, ""},
    {"/ads/bannerPosition1", 0, 6, ""},
    {"/ads/bannerPosition2", 0, 6, ""},
    {"/ads/interstitialCap/intervalS", 0, 86400, " seconds"},
    {"/ads/interstitialCap/sessionStartS", 0, 86400, " seconds"},
    {"/adnetN/fill", 0, 1, ""},
    {"/adnetN/init_s", 0, 1e6, " seconds"},
    {"/adnetN/load_s", 0, 1e6, " seconds"},
    {"/adnetN/show_s", 0, 1e6, " seconds"},
    {"/adnetN/late_s", 0, 1e6, " seconds"},
    {"/adnetN/init_fails", 0, 1, ""},
    {"/adnetN/twice", 0, 1, ""},
    {"/adnetN/odd_thread", 0, 1, ""},
    {"/analytics/maxQueue", 1, 1000000, " events"},
    {"/analytics/backoffInitialMs", 1, 3600000, " ms"},
    {"/analytics/backoffCapMs", 1, 86400000, " ms"},
    {"/leaderboard/backoffInitialMs", 1, 3600000, " ms"},
    {"/leaderboard/backoffCapMs", 1, 86400000, " ms"},
    {"/web/connectTimeoutMs", 1, 600000, " ms"},
    {"/web/totalTimeoutMs", 1, 3600000, " ms"},
};

// dump writes a whole double as 86400.0; the message shows 86400.
std::string number(double v) {
  std::string s = json(v).dump();
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Refuses a number outside the range of its key, or an integer wider than an int.
void checkRange(const json& v, const std::string& file, const std::string& path) {
  if (!v.is_number()) return;
  std::string generic = path;
  // Both prefixes are 8 characters long, so /adnet2/fill becomes /adnetN/fill and one table row
  // serves both networks.
  for (const char* net : {"/adnet1/", "/adnet2/"})
    if (generic.rfind(net, 0) == 0) generic = "/adnetN/" + generic.substr(8);
  const double x = v.get<double>();
  for (const Range& r : kRanges) {
    if (generic != r.pointer) continue;
    // Both bounds are allowed. The negated form also refuses NaN, which fails every comparison.
    if (!(x >= r.min && x <= r.max))
      throw ContentError(
          file, path,
          "expected a value from " + number(r.min) + " to " + number(r.max) + r.unit + ", got " + v.dump());
    return;
  }
  // Reached only by keys without a row in the table: the integer 3000000000 is refused, a
  // fractional number passes.
  if (v.is_number_integer() && !(x >= -2147483648.0 && x <= 2147483647.0))
    throw ContentError(file, path, "integer out of range, got " + v.dump());
}

// Checks every number in `doc` against its range.
void checkRanges(const json& doc, const std::string& file, const std::string& path) {
  if (doc.is_object()) {
    for (auto& [k, v] : doc.items()) checkRanges(v, file, path + "/" + k);
  } else if (doc.is_array()) {
    for (size_t i = 0; i < doc.size(); ++i) checkRanges(doc[i], file, path + "/" + std::to_string(i));
  } else {
    checkRange(doc, file, path);
  }
}

// Overlays `over` onto `base`, checking every key and type against `shape`.
void overlay(json& base, const json& over, const json& shape, const std::string& file,
             const std::string& path) {
  if (!over.is_object()) throw ContentError(file, path, "expected an object");
  for (auto& [k, v] : over.items()) {
    std::string p = path + "/" + k;
    if (!shape.contains(k)) throw ContentError(file, p, "unknown setting '" + k + "'");
    // The contains check has to come first, because operator[] on a const object needs the key to
    // exist.
    const json& s = shape[k];
    if (!sameType(s, v)) throw ContentError(file, p, std::string("expected ") + typeName(s));
    if (v.is_object()) {
      // Objects merge key by key, so a key the override leaves out keeps its default.
      overlay(base[k], v, s, file, p);
    } else if (v.is_array()) {
      // Arrays replace the default; elements must look like the default's first element.
      if (!s.empty())
        for (size_t i = 0; i < v.size(); ++i) {
          std::string ip = p + "/" + std::to_string(i);
          if (!sameType(s[0], v[i])) throw ContentError(file, ip, std::string("expected ") + typeName(s[0]));
          if (s[0].is_object()) {
            // A scratch copy, used only to run the checks on this element. base receives v as
            // written, so keys an element omits are not filled in.
            json full = s[0];
            overlay(full, v[i], s[0], file, ip);
          }
        }
      // An empty default array gives no model for its elements, so this range check is the only
      // one they get.
      checkRanges(v, file, p);
      base[k] = v;
    } else {
      checkRange(v, file, p);
      base[k] = v;
    }
  }
}
}  // namespace

void GameConfig::load(const std::string& defaultsFile, const std::string& overrideFile) {
  json d = readJsonFile(defaultsFile, FileCaps::kConfig);
  if (!d.is_object()) throw ContentError(defaultsFile, "", "expected an object");
  checkRanges(d, defaultsFile, "");
  json m = d;
  if (!overrideFile.empty()) overlay(m, readJsonFile(overrideFile, FileCaps::kConfig), d, overrideFile, "");
  defaults() = std::move(d);
  merged() = std::move(m);
}

// The reference is to the live tree: load, setForTests and reset replace its contents, so
// references to values inside it must not be kept across them.
const json& GameConfig::get() {
  return merged();
}

void GameConfig::setForTests(const json& overrides) {
  // Starts from the defaults, so overrides from an earlier call are gone. Before load the defaults
  // are an empty object, and every key is refused as unknown.
  json m = defaults();
  overlay(m, overrides, defaults(), "(test)", "");
  merged() = std::move(m);
}

void GameConfig::reset() {
  merged() = defaults();
}

}  // namespace tc

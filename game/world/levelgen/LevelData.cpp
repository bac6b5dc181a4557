/*
 * Turns a level's JSON document into a checked LevelData, or refuses it with a reason. load()
 * wraps require(), which reads the file and hands the document to parse(). A refusal travels back
 * as a "<pointer>: <why>" string, becomes a ContentError in require(), and ends in load() as an
 * empty optional plus the error's message. parse() checks key names first, then types, then
 * ranges, and the centre line last; it stops at the first fault, so later steps can count on the
 * earlier ones.
 */
#include "game/world/levelgen/LevelData.h"

#include <cmath>
#include <cstdio>

#include "platform/core/ContentError.h"
#include "platform/core/JsonFile.h"

namespace tc {

namespace {
// The ": " between pointer and reason is a contract: require() cuts the string there to fill a
// ContentError. Returning false lets a caller report and give up in one statement.
bool fail(std::string* error, const std::string& pointer, const std::string& why) {
  if (error) *error = pointer + ": " + why;
  return false;
}

// An absent key leaves `out` untouched, so the default in LevelData stands. The type is tested
// before get(), which would throw on a string where a number is wanted.
template <class T>
bool read(const nlohmann::json& doc, const char* key, T& out, std::string* error) {
  if (!doc.contains(key)) return true;
  const auto& v = doc[key];
  const std::string at = std::string("/") + key;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return fail(error, at, std::string("'") + key + "' must be a string");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return fail(error, at, std::string("'") + key + "' must be true or false");
  } else {
    if (!v.is_number()) return fail(error, at, std::string("'") + key + "' must be a number");
  }
  out = v.get<T>();
  return true;
}

// parse() refuses a document with a key outside this list, so a new field needs an entry here as
// well as its read().
constexpr const char* kKeys[] = {"level", "name",  "kind",   "theme",      "weather",
                                 "seed",  "width", "closed", "centerline", "rivals"};
constexpr const char* kThemes[] = {"downtown", "docks", "highway", "snow hills", "desert", "night"};
constexpr const char* kWeathers[] = {"clear", "rain", "fog", "snow", "night"};

template <std::size_t N>
bool oneOf(const std::string& v, const char* const (&names)[N]) {
  for (const char* n : names)
    if (v == n) return true;
  return false;
}

// The separator goes before each name but the first: the weathers give "clear, rain, fog, snow,
// night".
template <std::size_t N>
std::string listed(const char* const (&names)[N]) {
  std::string out;
  for (const char* n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

/// A rival: {"skill": 0..1, "topSpeed": 1..100 m/s}, both numbers, nothing else.
bool checkRivals(const nlohmann::json& rivals, std::string* error) {
  if (!rivals.is_array()) return fail(error, "/rivals", "'rivals' must be an array");
  if (rivals.size() > 16) return fail(error, "/rivals", "'rivals' holds more than 16 riders");
  for (std::size_t i = 0; i < rivals.size(); ++i) {
    const auto& r = rivals[i];
    const std::string at = "/rivals/" + std::to_string(i);
    if (!r.is_object()) return fail(error, at, "a rival must be an object");
    // Names are checked before values, so {"skill": 0.5, "topspeed": 30} is reported as the
    // unknown key 'topspeed', not as a missing 'topSpeed'.
    for (const auto& [key, value] : r.items()) {
      if (key != "skill" && key != "topSpeed")
        return fail(error, at + "/" + key, "unknown key '" + key + "'");
    }
    const auto skill = r.find("skill"), top = r.find("topSpeed");
    // The order of the tests matters: an absent key ends the condition before the iterator is
    // read, and a wrong type ends it before get().
    if (skill == r.end() || !skill->is_number() || !(skill->get<double>() >= 0 && skill->get<double>() <= 1))
      return fail(error, at + "/skill", "'skill' must be a number from 0 to 1");
    if (top == r.end() || !top->is_number() || !(top->get<double>() >= 1 && top->get<double>() <= 100))
      return fail(error, at + "/topSpeed", "'topSpeed' must be a number from 1 to 100 (m/s)");
  }
  return true;
}
}  // namespace

std::optional<LevelData> LevelData::parse(const nlohmann::json& doc, std::string* error) {
  if (!doc.is_object()) {
    fail(error, "/", "expected an object");
    return std::nullopt;
  }
  for (const auto& [key, value] : doc.items()) {
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    if (!known) {
      fail(error, "/" + key, "unknown key '" + key + "'");
      return std::nullopt;
    }
  }
  LevelData d;
  // Both are read as doubles so that a fraction, a negative or an oversized number reaches the
  // checks below as written, instead of being cut or wrapped by an integer type.
  double seed = d.seed, level = d.level;
  if (!read(doc, "level", level, error) || !read(doc, "name", d.name, error) ||
      !read(doc, "kind", d.kind, error) || !read(doc, "theme", d.theme, error) ||
      !read(doc, "weather", d.weather, error) || !read(doc, "seed", seed, error) ||
      !read(doc, "width", d.width, error) || !read(doc, "closed", d.closed, error))
    return std::nullopt;
  // 2.5 casts to 2, differs and is refused. The range tests come first because casting a double
  // that int cannot hold is undefined.
  if (!(level >= 0 && level <= 1000 && level == static_cast<int>(level))) {
    fail(error, "/level", "'level' must be a whole number from 0 to 1000");
    return std::nullopt;
  }
  d.level = static_cast<int>(level);
  if (!(seed >= 0 && seed <= 4294967295.0 && seed == static_cast<double>(static_cast<uint32_t>(seed)))) {
    fail(error, "/seed", "'seed' must be a whole number from 0 to 4294967295");
    return std::nullopt;
  }
  d.seed = static_cast<uint32_t>(seed);
  if (d.kind != "race" && d.kind != "ride") {
    fail(error, "/kind", "unknown kind '" + d.kind + "' (expected \"race\" or \"ride\")");
    return std::nullopt;
  }
  // Both limits are excluded: a width of exactly 1 or 100 is refused.
  if (!(d.width > 1.0f && d.width < 100.0f)) {
    fail(error, "/width", "'width' must lie between 1 and 100 metres");
    return std::nullopt;
  }
  if (!oneOf(d.theme, kThemes)) {
    fail(error, "/theme", "unknown theme '" + d.theme + "' (expected one of " + listed(kThemes) + ")");
    return std::nullopt;
  }
  if (!oneOf(d.weather, kWeathers)) {
    fail(error, "/weather",
         "unknown weather '" + d.weather + "' (expected one of " + listed(kWeathers) + ")");
    return std::nullopt;
  }
  if (d.name.size() > 64) {
    fail(error, "/name", "'name' is longer than 64 bytes");
    return std::nullopt;
  }
  // Rivals are checked but not copied: LevelData has no field for them, so code that wants them
  // has to go to the document.
  if (doc.contains("rivals") && !checkRivals(doc["rivals"], error)) return std::nullopt;
  // The one key without a default: a document holding just a valid 'centerline' passes.
  const auto line = doc.find("centerline");
  if (line == doc.end() || !line->is_array()) {
    fail(error, "/centerline", "'centerline' must be an array of [x, z] points");
    return std::nullopt;
  }
  for (size_t i = 0; i < line->size(); ++i) {
    const auto& p = (*line)[i];
    // The shape is tested before the elements are touched. A number such as 1e39 is valid JSON but
    // too large for a float, hence the finite test after the conversion.
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
        !std::isfinite(p[0].get<float>()) || !std::isfinite(p[1].get<float>())) {
      fail(error, "/centerline/" + std::to_string(i),
           "'centerline' point " + std::to_string(i) + " must be [x, z]");
      return std::nullopt;
    }
    d.centerline.emplace_back(p[0].get<float>(), p[1].get<float>());
  }
  if (d.centerline.size() < 2) {
    fail(error, "/centerline", "'centerline' needs at least two points");
    return std::nullopt;
  }
  // The world is built along the whole line at a fixed spacing: a stray far point would ask for
  // more geometry than memory holds. Shipped levels are under 7 km.
  constexpr float kMaxLength = 50000.0f;
  float length = 0;
  for (size_t i = 1; i < d.centerline.size(); ++i)
    length += glm::distance(d.centerline[i - 1], d.centerline[i]);
  // Finite points can lie so far apart that the sum overflows to infinity; that fails the <= test
  // too and is refused.
  if (!(length <= kMaxLength)) {
    fail(error, "/centerline", "'centerline' is longer than 50 km");
    return std::nullopt;
  }
  return d;
}

// The number is padded to two digits, not cut: 7 gives level07, 123 gives level123. The longest
// int takes 11 characters, 28 in all, so the buffer holds any level.
std::string LevelData::fileName(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/level%02d.json", level);
  return name;
}

// ContentError alone is turned into a reason; another kind of exception passes through to the
// caller.
std::optional<LevelData> LevelData::load(const std::string& contentDir, int level, std::string* error) {
  try {
    return require(contentDir, level);
  } catch (const ContentError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

LevelData LevelData::require(const std::string& contentDir, int level) {
  const std::string path = contentDir + "/" + fileName(level);
  const nlohmann::json doc = readJsonFile(path, FileCaps::kContent);
  std::string why;
  auto d = parse(doc, &why);
  // A file may leave 'level' out, but one that gives it must match the number asked for, which
  // catches a file copied under a new name. Resetting `d` sends the mismatch down the same throw
  // as a refusal by parse().
  if (d && doc.contains("level") && d->level != level) {
    d.reset();
    why = "/level: 'level' is " + doc["level"].dump() + " in the file of level " + std::to_string(level);
  }
  if (!d) {
    // Splits at the first ": ", so "/width: 'width' must be a number" becomes the pointer "/width"
    // and the text after it.
    const size_t colon = why.find(": ");
    throw ContentError(path, why.substr(0, colon), why.substr(colon + 2));
  }
  return std::move(*d);
}

}  // namespace tc

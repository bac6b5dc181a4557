/*
 * Loads a level description from a JSON file and checks it before anything is built from it. The
 * load step finds and reads the file, then hands the document to parse, which fills a LevelData
 * field by field and stops at the first problem. Failures come back as an empty optional plus a
 * message in the caller's error string, if one was given.
 */
#include "game/world/LevelData.h"

#include <cstdio>
#include <fstream>

namespace tc {

namespace {
// Returns false so that a check can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Copies one optional key into out. A missing key counts as success and keeps the default already
// there; a value of the wrong type, null included, is an error.
template <class T>
bool read(const nlohmann::json& doc, const char* key, T& out, std::string* error) {
  if (!doc.contains(key)) return true;
  const auto& v = doc[key];
  if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return fail(error, std::string("'") + key + "' must be a string");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return fail(error, std::string("'") + key + "' must be true or false");
  } else {
    if (!v.is_number()) return fail(error, std::string("'") + key + "' must be a number");
  }
  out = v.get<T>();
  return true;
}
}  // namespace

std::optional<LevelData> LevelData::parse(const nlohmann::json& doc, std::string* error) {
  if (!doc.is_object()) {
    fail(error, "expected an object");
    return std::nullopt;
  }
  LevelData d;
  // Read through a double, which holds every 32-bit whole number exactly; a float would round
  // above 16777216.
  double seed = d.seed;
  // The chain stops at the first failing key, so its message is not overwritten by a later one.
  if (!read(doc, "level", d.level, error) || !read(doc, "name", d.name, error) ||
      !read(doc, "kind", d.kind, error) || !read(doc, "theme", d.theme, error) ||
      !read(doc, "weather", d.weather, error) || !read(doc, "seed", seed, error) ||
      !read(doc, "width", d.width, error) || !read(doc, "closed", d.closed, error))
    return std::nullopt;
  d.seed = static_cast<uint32_t>(seed);
  // Both bounds are exclusive. Written as a negated range so that NaN, which fails every
  // comparison, is refused too.
  if (!(d.width > 1.0f && d.width < 100.0f)) {
    fail(error, "'width' must lie between 1 and 100 metres");
    return std::nullopt;
  }
  // Unlike the keys above, the centerline has no default and must be present.
  const auto line = doc.find("centerline");
  if (line == doc.end() || !line->is_array()) {
    fail(error, "'centerline' must be an array of [x, z] points");
    return std::nullopt;
  }
  for (size_t i = 0; i < line->size(); ++i) {
    const auto& p = (*line)[i];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
      fail(error, "'centerline' point " + std::to_string(i) + " must be [x, z]");
      return std::nullopt;
    }
    d.centerline.emplace_back(p[0].get<float>(), p[1].get<float>());
  }
  // Two points make the shortest line with a segment to build along.
  if (d.centerline.size() < 2) {
    fail(error, "'centerline' needs at least two points");
    return std::nullopt;
  }
  // The world is built along the whole line at a fixed spacing: a stray far point would ask for
  // more geometry than memory holds. Shipped levels are under 7 km.
  constexpr float kMaxLength = 50000.0f;
  float length = 0;
  for (size_t i = 1; i < d.centerline.size(); ++i)
    length += glm::distance(d.centerline[i - 1], d.centerline[i]);
  // Exactly 50 km still passes; an infinite or NaN sum does not.
  if (!(length <= kMaxLength)) {
    fail(error, "'centerline' is longer than 50 km");
    return std::nullopt;
  }
  return d;
}

std::string LevelData::fileName(int level) {
  char name[32];
  // Pads to two digits: level 7 gives "levels/level07.json", level 12 "levels/level12.json".
  std::snprintf(name, sizeof name, "levels/level%02d.json", level);
  return name;
}

std::optional<LevelData> LevelData::load(const std::string& contentDir, int level, std::string* error) {
  const std::string path = contentDir + "/" + fileName(level);
  std::ifstream in(path);
  if (!in) {
    fail(error, path + ": cannot open file");
    return std::nullopt;
  }
  // The false turns exceptions off, so malformed text yields a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    fail(error, path + ": not valid JSON");
    return std::nullopt;
  }
  // Parse knows nothing of files, so its message is caught here and prefixed with the path.
  std::string why;
  auto d = parse(doc, &why);
  if (!d) fail(error, path + ": " + why);
  return d;
}

}  // namespace tc

#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tc {

/// The compact data of one level (content/levels/levelNN.json): the road's centre line on the
/// ground (x, z in metres), its width, the scenery theme and seed, and the weather.
struct LevelData {
  int level = 0;
  std::string name;
  std::string kind = "race";       ///< "race" (a closed lap) or "ride" (an open route)
  std::string theme = "downtown";  ///< downtown, docks, highway, snow hills, desert, night
  std::string weather = "clear";   ///< clear, rain, fog, snow, night
  uint32_t seed = 1;               ///< scenery placement
  float width = 14.0f;             ///< road width, metres
  bool closed = false;
  std::vector<glm::vec2> centerline;

  bool isRace() const { return kind == "race"; }

  /// Reads a level document; nothing, with the reason ("<JSON pointer>: <what is wrong>"), when
  /// a key is unknown or has the wrong type, the kind is neither race nor ride, the width is out
  /// of range, or the centre line has fewer than two points or is longer than 50 km.
  static std::optional<LevelData> parse(const nlohmann::json& doc, std::string* error = nullptr);
  /// Reads <contentDir>/levels/levelNN.json; nothing, with the reason naming the file, the JSON
  /// path and what is wrong, when it cannot be read or parse() refuses it.
  static std::optional<LevelData> load(const std::string& contentDir, int level,
                                       std::string* error = nullptr);
  /// As load(), throwing ContentError instead.
  static LevelData require(const std::string& contentDir, int level);
  /// The file name of a level's data, "levels/level07.json".
  static std::string fileName(int level);
};

}  // namespace tc

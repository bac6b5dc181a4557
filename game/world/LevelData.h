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

  /// Reads a level document; nothing, with the reason, when a key has the wrong type or the
  /// centre line has fewer than two points. Keys it does not use are ignored.
  static std::optional<LevelData> parse(const nlohmann::json& doc, std::string* error = nullptr);
  /// Reads <contentDir>/levels/levelNN.json.
  static std::optional<LevelData> load(const std::string& contentDir, int level,
                                       std::string* error = nullptr);
  /// The file name of a level's data, "levels/level07.json".
  static std::string fileName(int level);
};

}  // namespace tc

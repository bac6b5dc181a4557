#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/JsonFileCache.h"
#include "platform/core/Scene.h"

namespace tc {

/// Builds scenes from the JSON files under <content>/scenes, expanding prefabs from
/// <content>/prefabs. A scene is built completely before anything of it runs: any error
/// throws ContentError naming the file, the JSON path and the problem, and nothing is kept.
///
/// Object:    {"name", "id", "tag", "active", "position", "rotation" (Euler degrees), "scale",
///             "components": [{"type": "Class", "enabled": bool, <field>: value...}],
///             "children": [...]}
/// Prefab:    {"prefab": "file", "id", "params": {...}, overrides of the root's keys,
///             "children": [appended], "set": {"innerId": {"Class": {field: value}}}}
///            Strings "$param" are replaced by the parameter's value, "${param}" inside
///            strings by its text. Ids inside an instance become "<instanceId>/<id>".
/// Reference: "#id" (null for none).
class SceneLoader {
 public:
  explicit SceneLoader(std::string contentDir);

  std::vector<std::string> readSceneList() const;
  std::unique_ptr<Scene> build(const std::string& sceneName, int buildIndex) const;
  /// Builds from an in-memory document (`file` names it in errors).
  std::unique_ptr<Scene> buildFromJson(const nlohmann::json& doc, const std::string& sceneName,
                                       int buildIndex, const std::string& file) const;
  /// Reads and parses a JSON file; errors name the file and the position.
  nlohmann::json readJson(const std::string& path) const;
  /// The same, parsed once for as long as the file's bytes stay the same (JsonFileCache): scenes,
  /// prefabs and the shared materials.
  std::shared_ptr<const nlohmann::json> readCached(const std::string& path) const;
  const JsonFileCache& cache() const { return cache_; }
  const std::string& contentDir() const { return contentDir_; }

 private:
  std::string contentDir_;
  /// Source text kept parsed: every shipped scene, prefab and material file fits.
  static constexpr std::size_t kCacheBytes = 8u << 20;
  mutable JsonFileCache cache_{kCacheBytes};
};

}  // namespace tc

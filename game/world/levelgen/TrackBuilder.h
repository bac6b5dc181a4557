#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/world/levelgen/LevelData.h"
#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/render/MeshData.h"

namespace tc {

/// Builds a level's world under its root object from the level's data, once, when the root
/// first becomes active: the ground (a static box collider), the road ribbon with its markings,
/// kerbs (races) or pavements (rides), barriers along both edges (static triangle-mesh colliders
/// of a stretch each; rides are closed off at both ends), and the theme's scenery. Scenery is placed from
/// the level's seed, so a level always looks the same, and is batched into a few registered
/// meshes ("track/lNN-<build>/<part>", given up again with the builder) so it costs a handful
/// of objects. Each of the road, roadside, scenery and lights meshes is cut into cells of
/// kCellSize metres (one mesh part each), so the renderer draws only the cells in view and
/// before the fog's end. It also sets the scene's sky and fog for the theme.
class TrackBuilder : public Component {
 public:
  /// The level whose data (levels/levelNN.json under the content folder) is built.
  int level = 0;

  /// Metres from the road's edge to the barriers' centre line.
  static constexpr float kBarrierGap = 2.4f;
  /// Metres the road runs on past both ends of a ride's centre line.
  static constexpr float kRideRunOff = 40.0f;
  /// Share of the roadside scenery built (0..1), from the player's graphics settings; read when a
  /// level is built, so a change shows from the next level loaded. Drawn only: nothing collides.
  static inline float sceneryDensity = 1.0f;
  /// Side of the square ground cells the level's static meshes are cut into, metres.
  static constexpr float kCellSize = 100.0f;

  void awake() override;
  void onDestroy() override;
  /// Builds from `data` under this object, replacing an earlier build. False (and nothing built)
  /// when the data has no usable centre line.
  bool build(const LevelData& data);

  bool built() const { return !made_.empty(); }
  /// The objects made by the last build, in order: ground, road, roadside, barriers, scenery,
  /// lights and, for the docks, water.
  const std::vector<Ref<GameObject>>& parts() const { return made_; }

 private:
  GameObject& add(const std::string& name);
  MaterialPtr material(const std::string& name);
  /// Registers a mesh of this build, cut into cells, under a name of its own; returns the name.
  std::string publish(const std::string& part, MeshData mesh);
  /// Registers a mesh already in cells (one part each).
  std::string publishCells(const std::string& part, std::vector<MeshData> cells);
  /// Removes the parts and meshes of an earlier build.
  void clear();
  void forgetMeshes();

  std::vector<Ref<GameObject>> made_;
  std::vector<std::unique_ptr<GameObject>> pending_;
  std::vector<std::string> meshes_;
  unsigned serial_ = 0;
  int level_ = 0;
};

}  // namespace tc

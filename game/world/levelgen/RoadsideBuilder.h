#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/MeshBatch.h"
#include "game/world/levelgen/TrackPath.h"

namespace tc {

/// The edges of a level's road: red and white kerbs on race laps, raised pavements on rides, the
/// chequered start line and its gantry, and a barrier along each edge (closed off across both
/// ends of a ride). The barriers also come as a triangle list for one static collider.
class RoadsideBuilder {
 public:
  /// `road` is the drawn road (a ride's already run on past its ends); `halfWidth` half its width;
  /// the barriers' centre lines stand `gap` metres beyond the edges.
  RoadsideBuilder(const LevelData& data, const TrackPath& road, float halfWidth, float gap);

  void build(MeshBatch& out);
  /// The barriers' triangles, three vertices each, in the level's frame, in pieces of about
  /// kChunkLength metres of road each (one collider per piece keeps each one's bounds small, so
  /// riders and ground probes far from a piece never test its triangles).
  const std::vector<std::vector<glm::vec3>>& barrierChunks() const { return chunks_; }

  static constexpr float kChunkLength = 150.0f;  ///< metres
  static constexpr float kBarrierHeight = 1.0f;  ///< metres
  static constexpr float kBarrierThickness = 0.5f;

 private:
  void kerbs(MeshBatch& out);
  void pavements(MeshBatch& out);
  void startLine(MeshBatch& out);
  void barriers(MeshBatch& out);
  void barrier(MeshBatch& visual, MeshBatch& solid, glm::vec2 a, glm::vec2 b);
  /// Points every `step` metres along the two lines `inner` and `outer` metres right of the
  /// centre line (negative: left), drawn as a strip of quads that take turns between colours.
  void band(MeshBatch& out, float inner, float outer, float y, float step, glm::vec3 a, glm::vec3 b);

  const LevelData& data_;
  const TrackPath& road_;
  float half_, gap_;
  std::vector<std::vector<glm::vec3>> chunks_;
  size_t boxes_ = 0;
};

}  // namespace tc

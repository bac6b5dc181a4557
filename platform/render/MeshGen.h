#pragma once
#include <glm/glm.hpp>
#include <span>

#include "platform/render/MeshData.h"

/// Low-poly primitives, flat-shaded (every face has its own vertices and face normal), centred on
/// the origin in the game's axes, lengths in metres. Vertex colours are left empty (white) unless
/// set with setColor().
namespace tc::meshgen {

MeshData box(const glm::vec3& size);
/// Axis along Y; `segments` around (at least 3). Wheels are this turned onto their side.
MeshData cylinder(float radius, float height, int segments = 12);
MeshData sphere(float radius, int segments = 12, int rings = 8);
/// Base at y = -height/2, tip at y = +height/2.
MeshData cone(float radius, float height, int segments = 12);
/// XZ plane facing +Y, split into `divisions` squares a side; uvs run 0..uvRepeat across it.
MeshData plane(float width, float depth, int divisions = 1, float uvRepeat = 1.0f);
/// XY plane facing -Z (towards a camera looking along +Z); uv (0, 0) at its top-left as seen.
MeshData quad(float width, float height);

/// A flat strip along a centre line, level across its width, facing up. `widths` holds one width
/// for the whole road or one per point. u runs 0 (left edge) to 1 (right edge) looking along the
/// road; v counts distance along it in units of `uvLength` metres (0: the first width). `closed`
/// joins the last point back to the first. Fewer than two points give an empty mesh.
MeshData roadRibbon(std::span<const glm::vec3> centre, std::span<const float> widths, bool closed = false,
                    float uvLength = 0.0f);
MeshData roadRibbon(std::span<const glm::vec3> centre, float width, bool closed = false,
                    float uvLength = 0.0f);

/// Adds `part`, moved by `transform`, to `into` (static batching of primitives into one mesh).
/// Mirroring transforms keep faces pointing outwards.
void append(MeshData& into, const MeshData& part, const glm::mat4& transform = glm::mat4(1.0f));
/// Sets every vertex colour; returns `mesh` for chaining.
MeshData& setColor(MeshData& mesh, const glm::vec4& color);
/// Gives every triangle its own vertices and its face normal.
void flatten(MeshData& mesh);

}  // namespace tc::meshgen

#pragma once
#include <glm/glm.hpp>
#include <string>

namespace tc {

/// How a mesh is shaded. Plain data: the game edits colours and the texture offset freely; the
/// renderer reads it when a draw is queued.
struct Material {
  /// Multiplies the mesh's vertex colours and the texture; alpha matters only when transparent.
  glm::vec4 color{1.0f};
  /// Name of a texture known to the renderer (a loaded file's path or a created texture's name);
  /// empty for none.
  std::string texture;
  /// Added to the mesh's texture coordinates, in texture widths/heights (scrolling textures).
  glm::vec2 mainTextureOffset{0.0f};
  /// Ignores the sun and ambient light (still fogged).
  bool unlit = false;
  /// Alpha-blended, drawn after opaque geometry, far to near, without writing depth.
  bool transparent = false;

  friend bool operator==(const Material&, const Material&) = default;
};

}  // namespace tc

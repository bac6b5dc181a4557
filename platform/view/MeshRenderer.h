#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"

namespace tc {

/// Draws a generated mesh with the object's transform. `mesh` names a primitive ("box",
/// "cylinder", "sphere", "cone", "plane", "wheel") or a mesh registered by the level builder;
/// `materials` has one entry per slot (primitives have one slot).
class MeshRenderer : public Component {
 public:
  std::string mesh = "box";
  std::vector<MaterialPtr> materials;
  bool castShadow = false;
  /// When not empty, the mesh is drawn once per entry, each copy placed by the object's
  /// transform times the entry: many copies of one mesh (particles) in one instanced draw.
  /// Set at run time; not part of saved scenes.
  std::vector<glm::mat4> instances;

  MaterialPtr material() const { return materials.empty() ? nullptr : materials[0]; }
  void setMaterial(MaterialPtr m);
  /// A copy of the material list, and the way to give a changed list back.
  std::vector<MaterialPtr> sharedMaterials() const { return materials; }
  void setMaterials(std::vector<MaterialPtr> list) { materials = std::move(list); }
};

/// A camera of the scene; only active ones draw, in `depth` order, into their `viewport`
/// (normalised x, y, w, h; from the top-left).
class CameraView : public Component {
 public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  int depth = 0;
  glm::vec4 viewport{0, 0, 1, 1};
};

/// The scene's sun and sky.
class Environment : public Component {
 public:
  glm::vec3 sunDirection{-0.4f, -1.0f, -0.3f};
  glm::vec3 sunColor{1.0f, 0.96f, 0.9f};
  glm::vec3 ambient{0.35f, 0.38f, 0.45f};
  glm::vec3 skyTop{0.25f, 0.45f, 0.8f};
  glm::vec3 skyBottom{0.75f, 0.85f, 0.95f};
  glm::vec3 fogColor{0.7f, 0.78f, 0.88f};
  float fogStart = 80.0f;
  float fogEnd = 400.0f;
  /// Metres up the tallest thing reaches (see FrameParams::skylineHeight).
  float skylineHeight = 0.0f;
};

}  // namespace tc

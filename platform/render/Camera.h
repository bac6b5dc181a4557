#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>

namespace tc {

/// A perspective camera in the game's world axes: +X right, +Y up, +Z forward. The camera looks
/// along `rotation * +Z` with `rotation * +Y` up on screen.
struct CameraParams {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fovYDegrees = 60.0f;  ///< vertical field of view
  float nearPlane = 0.3f;     ///< metres
  float farPlane = 1000.0f;   ///< metres
  /// When set, used instead of position/rotation: world to GL eye space (eye looks down -Z).
  std::optional<glm::mat4> view;
  /// When set, used instead of the field of view and planes (GL clip space, depth -1..1).
  std::optional<glm::mat4> projection;
};

/// World to GL eye space for `camera` (the game's +Z forward becomes GL's -Z).
glm::mat4 cameraView(const CameraParams& camera);
/// Projection for a viewport of `aspect` = width / height.
glm::mat4 cameraProjection(const CameraParams& camera, float aspect);

}  // namespace tc

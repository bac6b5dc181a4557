#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tc {

glm::mat4 cameraView(const CameraParams& camera) {
  if (camera.view) return *camera.view;
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), camera.position) * glm::mat4_cast(camera.rotation);
  // Mirroring Z turns the game's left-handed axes into GL's right-handed eye space, so what the
  // camera sees on screen keeps +X to the right.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 cameraProjection(const CameraParams& camera, float aspect) {
  if (camera.projection) return *camera.projection;
  return glm::perspective(glm::radians(camera.fovYDegrees), aspect > 0.0f ? aspect : 1.0f, camera.nearPlane,
                          camera.farPlane);
}

}  // namespace tc

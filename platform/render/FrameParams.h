#pragma once
#include <glm/glm.hpp>

#include "platform/render/Camera.h"

namespace tc {

/// Part of the framebuffer a scene pass draws into, as shares of its size, origin top-left.
struct ViewRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 1.0f;
  float height = 1.0f;
};

/// Camera and environment of one scene pass.
struct FrameParams {
  CameraParams camera;
  ViewRect viewport;
  /// Sky, by the direction looked along: skyBottom (give it the fog's colour in fog) at and below
  /// the horizon and up to the skyline, blending into skyTop over the next 15 degrees up.
  glm::vec3 skyTop{0.33f, 0.55f, 0.85f};
  glm::vec3 skyBottom{0.78f, 0.86f, 0.94f};
  /// Height of the tallest thing in the scene, metres above the ground (y = 0). In fog the
  /// skyline is where something that tall would stand at the fog's end: up to there the sky
  /// has the horizon's colour, as a fully fogged object would, so leaving out what lies past
  /// the fog's end changes no pixel.
  float skylineHeight = 0.0f;
  /// Linear fog by distance from the camera, in metres; no fog when fogEnd <= fogStart.
  glm::vec3 fogColor{0.78f, 0.86f, 0.94f};
  float fogStart = 80.0f;
  float fogEnd = 400.0f;
  /// Direction the sunlight travels (from the sun into the scene); need not be normalised.
  glm::vec3 sunDirection{-0.4f, -1.0f, 0.3f};
  glm::vec3 sunColor{0.85f, 0.82f, 0.75f};
  glm::vec3 ambient{0.42f, 0.44f, 0.5f};
};

}  // namespace tc

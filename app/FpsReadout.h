#pragma once
#include <glm/vec4.hpp>

namespace tc {

/// Where the frame-rate readout is drawn over every screen when the player turns it on, in the 2D
/// layer's 1280x720 reference units (x, y, width, height): left of the top-right corner, where
/// screens keep their pause and close buttons, so it covers none of them.
struct FpsReadout {
  static constexpr glm::vec4 kRect{1076.0f, 16.0f, 104.0f, 30.0f};
  static constexpr float kTextSize = 20.0f;
};

}  // namespace tc

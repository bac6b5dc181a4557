#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace tc {

/// Pulses its object's scale between minSize and maxSize times the scale it started with,
/// changing by at most `speed` (length of the scale vector) per second.
class ScalingObject : public Component {
 public:
  float startSize = 1.0f;
  float minSize = 1.0f;
  float maxSize = 1.2f;
  float speed = 0.8f;
  glm::vec3 targetScale{1.0f};
  glm::vec3 baseScale{1.0f};
  float currScale = 1.0f;

  void start() override;
  void update() override;
  /// One whole step up or down, clamped to [minSize, maxSize]; aims at baseScale x currScale.
  void ChangeSize(bool bigger);
};

}  // namespace tc

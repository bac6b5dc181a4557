#pragma once
#include "platform/core/Component.h"

namespace tc {

/// Spins its object about its own x axis at `rotationSpeed` revolutions per minute.
class WheelRotator : public Component {
 public:
  float rotationSpeed = 10.0f;  ///< revolutions per minute
  void update() override;
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"

namespace tc {

/// A wheel spinner: turns its object about its own x axis at `rotationSpeed` revolutions per
/// minute of scaled game time. Traffic switches its vehicles' spinners off and on.
class AutoMoveAndRotate : public Component {
 public:
  float rotationSpeed = 5.0f;  ///< revolutions per minute
  void update() override;
};

}  // namespace tc

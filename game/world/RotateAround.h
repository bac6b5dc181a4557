#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// Circles its object about the vertical through `target`'s starting position while facing it,
/// at 20 x speedMod degrees per second.
class RotateAround : public Component {
 public:
  Ref<GameObject> target;
  float speedMod = 10.0f;
  glm::vec3 point{0.0f};  ///< the centre, taken from `target` at start

  void start() override;
  void update() override;
};

}  // namespace tc

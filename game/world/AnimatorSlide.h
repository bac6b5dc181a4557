#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class Animator;

/// Moves an animated obstacle: slides its object to and fro about where it started, timed by
/// the animator on the object or a parent, so that the animator's speed drives it and speed 0
/// freezes it where it is. Local position = start + offset * sin(2 pi (playTime / period + phase)).
class AnimatorSlide : public Component {
 public:
  glm::vec3 offset{3.0f, 0.0f, 0.0f};  ///< largest displacement, local units
  float period = 4.0f;                 ///< seconds of animator time for a full swing
  float phase = 0.0f;                  ///< share of a period, 0..1

  void start() override;
  void lateUpdate() override;

 private:
  Ref<Animator> animator_;
  glm::vec3 base_{0.0f};
};

}  // namespace tc

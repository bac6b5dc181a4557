/*
 * Recomputes the object's local position from a fixed base and the animator's play time in each
 * late update, so no error builds up. The base is captured in start, before any sliding.
 */
#include "game/world/AnimatorSlide.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void AnimatorSlide::start() {
  animator_ = gameObject().getComponentInParent<Animator>();
  base_ = transform().localPosition;
}

void AnimatorSlide::lateUpdate() {
  if (!animator_ || period <= 0) return;
  constexpr double kTwoPi = 6.283185307179586;
  // With period 4 and phase 0, play time 1 gives a quarter turn: sine 1, the full offset.
  double a = kTwoPi * (animator_->playTime() / period + phase);
  transform().localPosition = base_ + offset * static_cast<float>(std::sin(a));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(AnimatorSlide, {
  c.field("offset", &AnimatorSlide::offset)
      .field("period", &AnimatorSlide::period)
      .field("phase", &AnimatorSlide::phase);
})

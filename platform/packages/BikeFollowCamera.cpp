#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"

namespace tc {

namespace {
/// Further than this from where it should be (a warp, the first frame), the camera jumps there.
constexpr float kSnapDistance = 40.0f;
}  // namespace

// Frame-rate independent easing: the same share of the gap closes per second at any frame time.
void BikeFollowCamera::lateUpdate() {
  if (!target) return;
  const Transform& tt = target->transform();
  glm::vec3 back = tt.forward();
  back.y = 0;
  if (glm::length(back) < 1e-4f) back = {0, 0, 1};
  back = glm::normalize(back);
  glm::vec3 want = tt.position() - back * distance + glm::vec3(0, height, 0);
  Transform& t = transform();
  float dt = static_cast<float>(Time::deltaTime());
  if (glm::distance(t.position(), want) > kSnapDistance) {
    t.setPosition(want);
  } else if (dt > 0) {
    float k = 1.0f - std::exp(-std::max(0.0f, damping) * dt);
    t.setPosition(glm::mix(t.position(), want, k));
  }
  glm::vec3 look =
      riderReference ? riderReference->transform().position() : tt.position() + glm::vec3(0, 1, 0);
  if (glm::distance(look, t.position()) > 1e-3f) t.lookAt(look);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeFollowCamera, {
  c.field("target", &BikeFollowCamera::target)
      .field("riderReference", &BikeFollowCamera::riderReference)
      .field("distance", &BikeFollowCamera::distance)
      .field("height", &BikeFollowCamera::height)
      .field("damping", &BikeFollowCamera::damping);
})

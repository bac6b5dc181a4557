/*
 * Works out a chasing pose each frame from the target and the camera's own current heading and
 * height, so the easing keeps no state outside the transform. Without a target the camera stays
 * where it is.
 */
#include "game/world/SmoothFollowCSharp.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

float SmoothFollowCSharp::lerpAngle(float a, float b, float t) {
  float delta = std::fmod(b - a, 360.0f);
  // fmod keeps the sign of b - a, so negatives are lifted into 0..360 before the shorter side is
  // picked: from 350 to 10, -340 becomes 20 and the result heads for 370, which is not wrapped
  // back.
  if (delta < 0) delta += 360.0f;
  if (delta > 180.0f) delta -= 360.0f;
  return a + delta * std::clamp(t, 0.0f, 1.0f);
}

void SmoothFollowCSharp::lateUpdate() {
  if (!target) return;
  const Transform& aim = target->transform();
  const float dt = static_cast<float>(Time::deltaTime());
  const glm::vec3 aimPos = aim.position();

  Transform& self = transform();
  const float heading = lerpAngle(self.eulerAngles().y, aim.eulerAngles().y, rotationDamping * dt);
  const float wantedHeight = aimPos.y + height;
  const float currentHeight = self.position().y;
  const float newHeight =
      currentHeight + (wantedHeight - currentHeight) * std::clamp(heightDamping * dt, 0.0f, 1.0f);

  glm::vec3 pos = aimPos - Transform::fromEuler({0.0f, heading, 0.0f}) * glm::vec3(0, 0, 1) * distance;
  // Replaces the height taken over from aimPos, so height eases on its own and `distance` is
  // measured along the ground.
  pos.y = newHeight;
  self.setPosition(pos);
  self.lookAt(aimPos);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(SmoothFollowCSharp, {
  c.field("target", &SmoothFollowCSharp::target)
      .field("distance", &SmoothFollowCSharp::distance)
      .field("height", &SmoothFollowCSharp::height)
      .field("heightDamping", &SmoothFollowCSharp::heightDamping)
      .field("rotationDamping", &SmoothFollowCSharp::rotationDamping);
})

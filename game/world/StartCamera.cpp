/*
 * Flies a camera along a curve around the player's bike, recomputed from the bike's current pose
 * on each late update. Enabling the object restarts the clock and places the camera at once, and
 * the flight ends when the level run's main camera is active in the hierarchy.
 */
#include "game/world/StartCamera.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "game/world/LevelRun.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace tc {

void StartCamera::onEnable() {
  if (!gpm)
    if (Engine* e = Engine::current()) gpm = e->findObjectOfType<LevelRun>();
  since_ = Time::time();
  place();
}

void StartCamera::lateUpdate() {
  if (GameObject* cam = gpm ? gpm->mainCamera() : nullptr; cam && cam->activeInHierarchy()) {
    gameObject().setActive(false);
    return;
  }
  place();
}

void StartCamera::place() {
  GameObject* player = gpm ? gpm->playerBike() : nullptr;
  if (!player) return;
  const Transform& bike = player->transform();
  glm::vec3 fwd = bike.forward();
  fwd.y = 0;
  // A bike pointing almost straight up or down has no usable heading once flattened, so +z stands
  // in and normalize never sees a near-zero vector.
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
  const glm::vec3 right(fwd.z, 0, -fwd.x);
  const glm::vec3 at = bike.position();
  // A duration of zero or less goes straight to the end of the move.
  const float t =
      duration > 0 ? std::clamp(static_cast<float>((Time::time() - since_) / duration), 0.0f, 1.0f) : 1.0f;
  const float k = t * t * (3.0f - 2.0f * t);  // eases in and out
  const glm::vec3 from = at + fwd * startAhead + right * startSide + glm::vec3(0, startHeight, 0);
  const glm::vec3 to = at - fwd * endBehind + glm::vec3(0, endHeight, 0);
  // Through a point level with the bike on its side, so the move sweeps along the grid.
  const glm::vec3 side = at + right * startSide + glm::vec3(0, (startHeight + endHeight) * 0.5f, 0);
  // Nested mixes form a quadratic curve with side as its control point. At k = 0.5 the weights are
  // 1/4, 1/2 and 1/4, which with the default distances puts the camera 4.75 m ahead, 6.75 m to the
  // right and 4 m up.
  const glm::vec3 a = glm::mix(from, side, k), b = glm::mix(side, to, k);
  transform().setPosition(glm::mix(a, b, k));
  transform().lookAt(glm::mix(at + glm::vec3(0, 1, 0), at + fwd * 6.0f + glm::vec3(0, 1, 0), k));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(StartCamera, {
  c.field("gpm", &StartCamera::gpm)
      .field("duration", &StartCamera::duration)
      .field("startAhead", &StartCamera::startAhead)
      .field("startSide", &StartCamera::startSide)
      .field("startHeight", &StartCamera::startHeight)
      .field("endBehind", &StartCamera::endBehind)
      .field("endHeight", &StartCamera::endHeight);
})

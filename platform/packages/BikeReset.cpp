#include "platform/packages/BikeReset.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CameraFade.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Stretch of the line searched around the last place each frame, metres.
constexpr float kSearchWindow = 60.0f;
/// Further than this beyond the road's edge from the searched stretch, the bike is looked for
/// along the whole line, metres.
constexpr float kLostDistance = 10.0f;
/// Slower than this with the throttle open counts as getting nowhere, m/s.
constexpr float kStuckSpeed = 1.0f;
constexpr float kStuckThrottle = 0.2f;
/// Head-on hits closer together than this count as getting nowhere, seconds.
constexpr float kRamming = 1.0f;
/// Lane kept off the road's edge when put back, metres.
constexpr float kEdgeMargin = 1.0f;
/// Put back this high above the line; the bike settles onto the road from there, metres.
constexpr float kDropHeight = 0.05f;
}  // namespace

void BikeReset::setRoad(const std::vector<glm::vec3>& centreLine, bool closed, float halfWidth) {
  line_.set(centreLine, closed);
  halfWidth_ = std::max(0.5f, halfWidth);
  placed_ = false;
  stuckFor_ = offFor_ = 0;
}

BikeController* BikeReset::bike() const {
  return gameObject().getComponent<BikeController>();
}

void BikeReset::update() {
  if (line_.empty()) return;
  BikeController* b = bike();
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  float dt = static_cast<float>(Time::deltaTime());
  if (b && b->thrown() && !b->crash && !(rb && rb->isKinematic)) {
    stuckFor_ = offFor_ = 0;
    if (b->thrownFor() >= thrownSeconds) resetToRoad();
    return;
  }
  if (!b || (rb && rb->isKinematic) || b->crash || b->crashState().active()) {
    stuckFor_ = offFor_ = 0;
    return;
  }
  glm::vec3 pos = transform().position();
  s_ = placed_ ? line_.project(pos, s_, kSearchWindow) : line_.project(pos);
  // Far from where it was looked for: the bike was put somewhere else (a warp). Look everywhere.
  if (placed_ && glm::distance(pos, line_.pointAt(s_)) > halfWidth_ + kLostDistance) {
    s_ = line_.project(pos);
    stuckFor_ = 0;
  }
  placed_ = true;
  float lateral = glm::dot(pos - line_.pointAt(s_), line_.rightAt(s_));
  bool onRoad = std::abs(lateral) <= halfWidth_ + offRoadMargin;
  b->setSurface(std::abs(lateral) <= halfWidth_ ? Surface{} : Surface{offRoadGrip, offRoadTopShare});
  if (onRoad && std::abs(lateral) <= halfWidth_) {
    lastGood_ = s_;
    float edge = std::max(0.0f, halfWidth_ - kEdgeMargin);
    lastLane_ = std::clamp(lateral, -edge, edge);
  }
  // Slow with the throttle open, or ramming the same wall again and again.
  bool gettingNowhere = b->throttleInput() > kStuckThrottle &&
                        (std::abs(b->speed()) < kStuckSpeed || b->handlingModel().sinceHeadOn() < kRamming);
  stuckFor_ = gettingNowhere ? stuckFor_ + dt : 0;
  offFor_ = onRoad ? 0 : offFor_ + dt;

  Input* in = Engine::current() ? Engine::current()->service<Input>() : nullptr;
  bool asked = in && in->resetPressed() && Time::timeScale() > 0;
  if (askHook) asked = askHook(asked);
  if (asked || stuckFor_ >= stuckSeconds || offFor_ >= stuckSeconds) resetToRoad();
}

void BikeReset::resetToRoad() {
  BikeController* b = bike();
  if (line_.empty() || !b || b->crash) return;
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) return;
  float s = line_.wrap(lastGood_ - backOff);
  glm::vec3 dir = line_.directionAt(s);
  glm::vec3 at = line_.pointAt(s) + line_.rightAt(s) * lastLane_;
  at.y = kDropHeight;
  glm::quat facing = glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0, 1, 0));
  if (rb) {
    rb->teleport(at, facing);
    rb->setVelocity(dir * walkSpeed);
  } else {
    transform().setPosition(at);
    transform().setRotation(facing);
  }
  b->restartAt(walkSpeed);
  s_ = lastGood_ = s;
  stuckFor_ = offFor_ = 0;
  ++resets_;
  Log::plain("Bike back on the road");
  CameraFade::fadeTo(1.0f, 0.0f);
  CameraFade::fadeTo(0.0f, fadeSeconds);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeReset, {
  c.field("stuckSeconds", &BikeReset::stuckSeconds)
      .field("thrownSeconds", &BikeReset::thrownSeconds)
      .field("offRoadGrip", &BikeReset::offRoadGrip)
      .field("offRoadTopShare", &BikeReset::offRoadTopShare)
      .field("offRoadMargin", &BikeReset::offRoadMargin)
      .field("walkSpeed", &BikeReset::walkSpeed)
      .field("fadeSeconds", &BikeReset::fadeSeconds)
      .field("backOff", &BikeReset::backOff);
  c.op("resetToRoad", &BikeReset::resetToRoad);
})

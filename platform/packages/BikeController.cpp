/*
 * Each fixed step takes one of three paths: a kinematic body stops the bike, the crash switch
 * hands it to BikeCrash, otherwise BikeHandling rides it. The last two share speed_ and lean_, so
 * a fall starts from the riding motion.
 */
#include "platform/packages/BikeController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

void BikeController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    speed_ = 0;
    lastThrottle_ = 0;
    return;
  }
  if (crash) {
    // Beginning again on every step would restart the elapsed time, and the bike would never
    // finish tipping.
    if (!crash_.active())
      crash_.begin(speed_, lean_, gameObject().getComponent<BoxCollider>(), transform().lossyScale());
    speed_ = crash_.step(transform(), rb, dt);
    lean_ = crash_.roll();
    return;
  }
  // lean_ keeps the fallen roll, so the handling eases the bike upright instead of snapping it.
  if (crash_.active()) crash_.reset();
  ride(dt);
}

void BikeController::ride(float dt) {
  float th = throttle_, st = steer_;
  if (!externalControl)
    if (Input* in = Engine::current()->service<Input>()) {
      // Both at 1 give 0, which coasts.
      th = in->throttle() - in->brake();
      st = in->steer();
    }
  if (controlHook) controlHook(*this, th, st);
  // Stored after the hook, so BikeReset judges a stuck bike by the throttle actually applied.
  lastThrottle_ = th;
  handling_.step(stats(), th, st, dt, transform(), gameObject().getComponent<Rigidbody>(), speed_, lean_);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BikeController, {
  c.field("topSpeed", &BikeController::topSpeed)
      .field("acceleration", &BikeController::acceleration)
      .field("braking", &BikeController::braking)
      .field("handling", &BikeController::handling)
      .field("maxLean", &BikeController::maxLean)
      .field("steerAtTop", &BikeController::steerAtTop)
      .field("crash", &BikeController::crash)
      .field("externalControl", &BikeController::externalControl);
  c.op("setCrash", &BikeController::setCrash);
})

#include "platform/packages/BikeController.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/packages/CarController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace tc {

namespace {
/// Contacts slower than this into the wall are silent scrapes, m/s.
constexpr float kSilentAcross = 0.8f;
/// A hit this fast into the wall knocks at full volume, m/s.
constexpr float kLoudAcross = 14.0f;
/// Slipstream: a rival from kTowNear to kTowFar metres ahead, within kTowWidth of the bike's
/// path, tows it; right behind, the bike's top speed rises by kTowGain.
constexpr float kTowNear = 2.5f, kTowFar = 20.0f, kTowWidth = 1.3f;
constexpr float kTowGain = 0.05f;
/// Knocks closer together than this are one, unless the later one is louder, seconds.
constexpr double kKnockGap = 0.2;
}  // namespace

float BikeController::slipstream() const {
  glm::vec3 at = transform().position(), fwd = transform().forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-4f) return 0;
  fwd = glm::normalize(fwd);
  glm::vec3 right(fwd.z, 0, -fwd.x);
  float best = 0;
  for (const CarController* c : CarController::all()) {
    glm::vec3 d = c->transform().position() - at;
    float ahead = glm::dot(d, fwd), across = std::abs(glm::dot(d, right));
    if (ahead < kTowNear || ahead > kTowFar || across > kTowWidth) continue;
    best = std::max(best, 1.0f - (ahead - kTowNear) / (kTowFar - kTowNear));
  }
  return best;
}

void BikeController::awake() {
  // The knock is the bike's own, on a child of its own name: scenes need not carry it.
  Scene* scene = gameObject().scene();
  GameObject& holder = scene ? scene->createObject("impactSound", &gameObject()) : gameObject();
  knock_ = &holder.addComponent<AudioSource>();
  knock_->clip = "impact";
}

void BikeController::feelImpacts() {
  const BikeHandling::Impact& hit = handling_.lastImpact();
  bool fresh = handling_.impacts() != seenImpacts_;
  seenImpacts_ = handling_.impacts();
  if (!fresh) return;
  if (hit.throws && !thrown_) {
    thrown_ = true;
    thrownFor_ = 0;
  }
  if (hit.across < kSilentAcross) return;
  float volume = std::clamp(hit.across / kLoudAcross, 0.6f, 1.0f);
  double now = Time::time();
  if (now - lastKnockAt_ < kKnockGap && volume <= knockVolume_) return;
  lastKnockAt_ = now;
  knockVolume_ = volume;
  ++knocks_;
  if (knock_) {
    knock_->volume = volume;
    knock_->play();
  }
  if (Engine* e = Engine::current())
    if (Input* in = e->service<Input>())
      in->rumble(volume, 0.6f * volume, static_cast<int>(80 + 220 * volume));
}

void BikeController::fixedUpdate() {
  float dt = static_cast<float>(Time::fixedDeltaTime());
  Rigidbody* rb = gameObject().getComponent<Rigidbody>();
  if (rb && rb->isKinematic) {
    speed_ = 0;
    lastThrottle_ = 0;
    return;
  }
  if (thrown_) thrownFor_ += dt;
  if (thrown_ && !crash && thrownFor_ >= thrownSeconds) {
    // Nobody put the bike back: the rider climbs on where it lies.
    resetMotion();
  }
  if (crash || thrown_) {
    if (!crash_.active())
      crash_.begin(speed_, lean_, gameObject().getComponent<BoxCollider>(), transform().lossyScale());
    speed_ = crash_.step(transform(), rb, dt);
    lean_ = crash_.roll();
    return;
  }
  if (crash_.active()) crash_.reset();
  ride(dt);
}

void BikeController::ride(float dt) {
  float th = throttle_, st = steer_;
  if (!externalControl)
    if (Input* in = Engine::current()->service<Input>()) {
      th = in->throttle() - in->brake();
      st = in->steer();
    }
  if (controlHook) controlHook(*this, th, st);
  lastThrottle_ = th;
  BikeSpec tuned = stats();
  tow_ = slipstream();
  tuned.topSpeed *= 1.0f + kTowGain * tow_;
  handling_.step(tuned, th, st, dt, transform(), gameObject().getComponent<Rigidbody>(), speed_, lean_);
  feelImpacts();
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
      .field("thrownSeconds", &BikeController::thrownSeconds)
      .field("externalControl", &BikeController::externalControl);
  c.op("setCrash", &BikeController::setCrash);
})

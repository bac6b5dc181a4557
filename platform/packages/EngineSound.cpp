/*
 * Turns vehicle speed and throttle into the pitch and loudness of a looping engine clip, plus a
 * wind loop on the player's bike. awake() only sets the wind source up; update() works out the
 * levels each frame, starts whichever source is not yet playing and otherwise adjusts it in place.
 * onDisable() stops both.
 */
#include "platform/packages/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/packages/BikeController.h"
#include "platform/packages/CarController.h"

namespace tc {

void EngineSound::awake() {
  // The wind belongs to the rider's own bike: created here, scenes need not carry it.
  if (byDistance || !gameObject().getComponent<BikeController>()) return;
  Scene* scene = gameObject().scene();
  GameObject& holder = scene ? scene->createObject("windSound", &gameObject()) : gameObject();
  windSource_ = &holder.addComponent<AudioSource>();
  windSource_->clip = "wind";
  windSource_->loop = true;
}

void EngineSound::update() {
  // Without an engine source the wind is not updated either.
  if (!source) return;
  float speed = 0, top = 1, throttle = 0;
  float dt = static_cast<float>(Time::deltaTime());
  if (const auto* bike = gameObject().getComponent<BikeController>()) {
    speed = bike->speed();
    top = bike->topSpeed;
    throttle = bike->crash ? 0.0f : std::max(0.0f, bike->throttleInput());
  } else if (const auto* car = gameObject().getComponent<CarController>()) {
    speed = car->speed();
    top = car->topSpeed;
    // Pulling away or holding speed sounds like an open throttle; slowing like a closed one.
    throttle = car->canBeControlled && dt > 0 && speed >= lastSpeed_ - 0.01f ? 0.6f : 0.0f;
  }
  // Stored only after the car branch has compared against the previous frame's speed.
  lastSpeed_ = speed;
  float k = std::clamp(std::abs(speed) / std::max(1.0f, top), 0.0f, 1.0f);
  pitch_ = idlePitch + (topPitch - idlePitch) * k + throttlePitch * throttle;
  // Speed weighs 0.6 and throttle 0.4: at half of top speed with full throttle the share is 0.7,
  // which with the default volumes gives 0.12 + 0.33 * 0.7 = 0.351.
  volume_ = idleVolume + (fullVolume - idleVolume) * std::clamp(0.6f * k + 0.4f * throttle, 0.0f, 1.0f);
  if (byDistance) {
    // Looked up once: the player's bike stays the same for the whole level run.
    if (!player_ || !player_->isActiveAndEnabled()) {
      Engine* e = Engine::current();
      player_ = e ? e->findObjectOfType<BikeController>() : nullptr;
    }
    // With no player bike the huge distance brings the volume to zero.
    float d = player_ ? glm::distance(player_->transform().position(), transform().position()) : 1e9f;
    float near = std::clamp(1.0f - d / std::max(1.0f, hearingDistance), 0.0f, 1.0f);
    // Squared, so at half of hearingDistance a quarter of the loudness is left.
    volume_ *= near * near;
  }
  wind_ = windSource_ ? windVolume * k * k : 0.0f;
  // Only the volumes drop while the clock stands; the loops are not stopped here.
  if (Time::timeScale() <= 0) volume_ = wind_ = 0;
  if (windSource_) {
    // The wind loop first starts above 0.01, then keeps playing and follows wind_ down to silence.
    if (!windSource_->isPlaying() && wind_ > 0.01f) {
      windSource_->volume = wind_;
      windSource_->play();
    } else if (windSource_->isPlaying()) {
      windSource_->setVolume(wind_);
    }
  }
  if (!source->isPlaying()) {
    // Loop, volume and pitch are set before play(), so the first sound already has this frame's
    // levels.
    source->loop = true;
    source->volume = volume_;
    source->pitch = pitch_;
    source->play();
  } else {
    source->setPitch(pitch_);
    source->setVolume(volume_);
  }
}

void EngineSound::onDisable() {
  if (source) source->stop();
  if (windSource_) windSource_->stop();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(EngineSound, {
  c.field("source", &EngineSound::source)
      .field("idlePitch", &EngineSound::idlePitch)
      .field("topPitch", &EngineSound::topPitch)
      .field("throttlePitch", &EngineSound::throttlePitch)
      .field("idleVolume", &EngineSound::idleVolume)
      .field("fullVolume", &EngineSound::fullVolume)
      .field("byDistance", &EngineSound::byDistance)
      .field("hearingDistance", &EngineSound::hearingDistance)
      .field("windVolume", &EngineSound::windVolume);
})

#include "game/world/Obstacles.h"

#include <algorithm>

#include "game/world/FinishSound.h"
#include "game/world/LevelRun.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
constexpr double kBlinkSeconds = 0.5;
constexpr double kVerdictDelay = 3.0;
/// Speed a bike keeps into its fall after hitting an obstacle, m/s.
constexpr float kCrashSlide = 2.5f;

void freezeBike(Collider& other) {
  if (auto* rb = other.gameObject().getComponentInParent<Rigidbody>()) rb->setKinematic(true);
}

/// A bike with the bike package falls over through its crash switch (it slides to a stop and
/// tips onto its side, the rider with it); anything else is frozen where it is.
void crashBike(Collider& other) {
  if (auto* bike = other.gameObject().getComponentInParent<BikeController>()) {
    // The block takes most of the speed: the bike goes down at the block, not through it.
    if (!bike->crash) bike->restartAt(std::min(bike->speed(), kCrashSlide));
    bike->setCrash(true);
  } else
    freezeBike(other);
}
}  // namespace

void Obstacles::start() {
  if (auto* mr = gameObject().getComponent<MeshRenderer>()) objectMaterial = mr->material();
}

void Obstacles::onTriggerEnter(Collider& other) {
  Log::plain("Obstacle touched by " + other.gameObject().name());
  if (!other.compareTag("Player")) return;
  if (compareTag("obstacle")) {
    Log::plain(std::string("player triggered ") + (isAnimator ? "True" : "False"));
    crashBike(other);
    changeMaterial();
    if (gpm) gpm->playCrashSound();
    if (isAnimator) {
      Log::plain("stop");
      if (auto* anim = gameObject().getComponentInParent<Animator>()) anim->speed = 0.0f;
    }
    invoke("LevelFail", kVerdictDelay);
  } else if (compareTag("End")) {
    Log::plain("player triggered");
    freezeBike(other);
    if (FinishSound* finish = FinishSound::current()) finish->playOnce();
    if (gpm) gpm->setHudShown(false);
    invoke("Complete", kVerdictDelay);
  }
}

void Obstacles::showMaterial(const MaterialPtr& m) {
  if (auto* mr = gameObject().getComponent<MeshRenderer>()) mr->setMaterial(m);
}

void Obstacles::changeMaterial() {
  showMaterial(materialToRender);
  invoke("changeMaterial2", kBlinkSeconds);
}

void Obstacles::changeMaterial2() {
  showMaterial(objectMaterial);
  invoke("changeMaterial", kBlinkSeconds);
}

void Obstacles::LevelFail() {
  if (!gpm) return;
  gpm->setHudShown(true);
  gpm->fail("");
}

void Obstacles::Complete() {
  if (!gpm) return;
  gpm->setHudShown(true);
  gpm->complete();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(Obstacles, {
  c.field("gpm", &Obstacles::gpm)
      .field("materialToRender", &Obstacles::materialToRender)
      .field("objectMaterial", &Obstacles::objectMaterial)
      .field("isAnimator", &Obstacles::isAnimator);
  c.op("changeMaterial", &Obstacles::changeMaterial)
      .op("changeMaterial2", &Obstacles::changeMaterial2)
      .op("LevelFail", &Obstacles::LevelFail)
      .op("Complete", &Obstacles::Complete);
})

/*
 * Runs one link in a ride's chain of triggers. A valid entry plays the sound, reports to the level
 * run, wakes the next object and then destroys this one, so the chain advances by handing over
 * activity and keeps no shared index. The remaining operations are registered by name and act on
 * the same level run that start looks up.
 */
#include "game/world/DestinationPoint.h"

#include <cstdlib>

#include "game/world/LevelRun.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/packages/BikeController.h"
#include "platform/physics/Collider.h"

namespace tc {

void DestinationPoint::start() {
  // With an engine present, the look-up replaces whatever the scene put in gpm, even when it finds
  // nothing; hence the null tests below.
  if (Engine* e = Engine::current()) gpm = e->findObjectOfType<LevelRun>();
}

void DestinationPoint::onTriggerEnter(Collider& other) {
  if (!compareTag("cp") || !other.compareTag("Player")) return;
  Engine* e = Engine::current();
  if (reachedSound) reachedSound->play();
  if (gpm) gpm->checkpointPassed();
  if (nextDestination) nextDestination->setActive(true);
  if (isLast && hideDest && e) e->destroy(*hideDest);
  // Its own object goes last, because the steps above still read this component's fields.
  if (e) e->destroy(gameObject());
}

void DestinationPoint::setCPNum() {
  // "CheckPnt_4" leaves "4" and gives 5. A name of nine characters or fewer, or one with no number
  // after them, parses as 0 and gives 1.
  const std::string& n = name();
  // Content names checkpoints "CheckPnt_<k>": nine characters, then the number.
  std::string digits = n.size() > 9 ? n.substr(9) : std::string();
  checkPointNum = static_cast<int>(std::strtol(digits.c_str(), nullptr, 10)) + 1;
}

void DestinationPoint::crashPlayer() {
  if (!nextDestination) return;
  if (auto* bike = nextDestination->getComponent<BikeController>()) bike->setCrash(true);
}

void DestinationPoint::Complete() {
  Log::plain("DP Complete");
  // Later calls only log. The flag is set even when there was no level run to complete.
  if (completeTimeCheck) return;
  if (gpm) {
    gpm->setHudShown(true);
    gpm->complete();
  }
  completeTimeCheck = true;
}

void DestinationPoint::startFade() {
  if (gpm) gpm->fadeIn(1.5f);
}

void DestinationPoint::Fail() {
  if (gpm) gpm->fail("");
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(DestinationPoint, {
  c.field("gpm", &DestinationPoint::gpm)
      .field("nextDestination", &DestinationPoint::nextDestination)
      .field("hideDest", &DestinationPoint::hideDest)
      .field("isLast", &DestinationPoint::isLast)
      .field("checkPointNum", &DestinationPoint::checkPointNum)
      .field("completeTimeCheck", &DestinationPoint::completeTimeCheck)
      .field("reachedSound", &DestinationPoint::reachedSound);
  c.op("setCPNum", &DestinationPoint::setCPNum)
      .op("crashPlayer", &DestinationPoint::crashPlayer)
      .op("Complete", &DestinationPoint::Complete)
      .op("startFade", &DestinationPoint::startFade)
      .op("Fail", &DestinationPoint::Fail);
})

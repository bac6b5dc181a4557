#include "game/world/FinishSound.h"

#include "game/state/GameConstants.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"

namespace tc {

namespace {
FinishSound* g_current = nullptr;
}

FinishSound* FinishSound::current() {
  return g_current;
}

void FinishSound::awake() {
  g_current = this;
}

void FinishSound::onDestroy() {
  if (g_current == this) g_current = nullptr;
}

void FinishSound::playOnce() {
  if (played_) return;
  played_ = true;
  if (source) source->play();
}

void FinishSound::update() {
  // Armed once the flag is seen clear: a flag left over from the last level run is not a finish.
  if (!GameConstants::isLevelComplete)
    armed_ = true;
  else if (armed_)
    playOnce();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(FinishSound, { c.field("source", &FinishSound::source); })

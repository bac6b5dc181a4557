#include "game/services/BgSoundController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace tc {

void BgSoundController::awake() {
  if (keepFirstInstance(*this, instance_)) return;
  // A copy lives until the end of this frame: its music, woken after this component, must not
  // start in the meantime.
  if (auto* music = gameObject().getComponent<AudioSource>()) {
    music->playOnAwake = false;
    music->stop();
  }
  // Nor may it be taken for the music by a look-up by tag (the gameplay scene sets the volume
  // of the kept one).
  gameObject().setTag("Untagged");
}

void BgSoundController::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BgSoundController, {})

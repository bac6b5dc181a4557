#include "game/services/BgSoundController.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"

namespace tc {

void BgSoundController::awake() {
  keepFirstInstance(*this, instance_);
}

void BgSoundController::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(BgSoundController, {})

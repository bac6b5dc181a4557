/*
 * Starts a sequence that waits three seconds without blocking the frame loop, then asks for scene
 * 1.
 */
#include "game/frontend/SplashPanel.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"

namespace tc {

void SplashPanel::start() {
  startSequence(changeScene());
}

Sequence SplashPanel::changeScene() {
  co_await WaitSeconds{3.0};
  Engine::current()->loadScene(1);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(SplashPanel, {})

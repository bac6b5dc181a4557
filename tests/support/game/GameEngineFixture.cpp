/*
 * Extends the engine fixture's reset: base class first, then the game's constants and application
 * hooks.
 */
#include "support/game/GameEngineFixture.h"

#include "game/state/GameConstants.h"
#include "platform/app/Application.h"

namespace tc::test {

void GameEngineFixture::resetProcessState() {
  EngineFixture::resetProcessState();
  GameConstants::reset();
  Application::resetForTests();
}

}  // namespace tc::test

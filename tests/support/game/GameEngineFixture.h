#pragma once
// The engine fixture for the game's own components: every test also starts and ends with the
// game's constants and the application's hooks at their defaults.
#include "support/EngineFixture.h"

namespace tc::test {

class GameEngineFixture : public EngineFixture {
 protected:
  using EngineFixture::EngineFixture;
  /// The engine's process-wide state, the game's constants and the application's hooks.
  void resetProcessState() override;
};

}  // namespace tc::test

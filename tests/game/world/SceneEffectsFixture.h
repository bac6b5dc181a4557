#pragma once
// The story scenes' and scene effects' components run on a small engine with a scene built in code.
#include "platform/core/Time.h"
#include "support/game/GameEngineFixture.h"

namespace tc::test {

using SceneEffectsFixture = GameEngineFixture;

}  // namespace tc::test

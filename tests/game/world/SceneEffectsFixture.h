#pragma once
// The story scenes' and scene effects' components run on a small engine with a scene built in code.
#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace tc::test {

using SceneEffectsFixture = EngineFixture;

}  // namespace tc::test

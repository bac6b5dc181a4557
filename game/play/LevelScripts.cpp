// Placeholder until the story scripts arrive: no level has a script yet.
#include "game/play/LevelScripts.h"

namespace tc {

void LevelScripts::step(GamePlayManager&) {}

}  // namespace tc

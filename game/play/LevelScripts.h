#pragma once

namespace tc {

class GamePlayManager;

/// The story scripts of the eight story levels: one numbered step per call, chosen by the
/// active level and the manager's `gameCounter`.
struct LevelScripts {
  static void step(GamePlayManager& gpm);
};

}  // namespace tc

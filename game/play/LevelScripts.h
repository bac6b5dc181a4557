#pragma once

namespace tc {

class GamePlayManager;

/// The story scripts of the eight story levels: one numbered step per call, chosen by the
/// active level and the manager's `gameCounter`.
struct LevelScripts {
  static void step(GamePlayManager& gpm);
  /// The level has a story whose hand-over has not run yet.
  static bool inStory(const GamePlayManager& gpm);
  /// Jumps to the hand-over: the shots switched as the story would have left them, the
  /// dialogue box hidden, the hand-over performed. False when there is nothing to skip.
  static bool skip(GamePlayManager& gpm);
};

}  // namespace tc

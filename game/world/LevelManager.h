#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class LevelRun;
class CutScenes;

/// Sets the active level up when the gameplay scene starts: makes the chosen rider's bike the
/// player, aims the follow camera at it, activates the level's root, opens the story of story
/// levels and puts the bike on the level's start marker. Also holds the per-level tables that
/// the gameplay manager and the story scripts read; every per-level array has 20 entries,
/// indexed by level - 1, and `playerBikes` one per rider, indexed by rider - 1.
class LevelManager : public Component {
 public:
  /// The scene's own level and character replace the stored choice when the scene loads.
  bool testMode = false;
  Ref<LevelRun> gpm;
  std::vector<Ref<GameObject>> levels;
  std::vector<Ref<GameObject>> startingPoints;
  std::vector<Ref<GameObject>> playerBikes;
  std::vector<Ref<GameObject>> Enemies;
  std::vector<Ref<GameObject>> Traffic;
  std::vector<Ref<GameObject>> weather;
  std::vector<Ref<CutScenes>> CutSceneScripts;
  int level = 1;
  int character = 1;

  /// The test-mode override: runs when the scene loads, before any component starts.
  void awake() override;
  void start() override;

  void setPlayerBike();
  /// Hands the level's road line to the bike's reset to the road.
  static void giveRoad(GameObject& bike, int level);
  void loadLevel();
  void startFirstLevel();
  void showDialog();
  void hideCam();
  void fadeIn();
  void changeControls();

  /// Entry `level` - 1 of a per-level table; null when the table is short of it or the entry
  /// is gone.
  static GameObject* entryFor(const std::vector<Ref<GameObject>>& table, int level);
  /// Levels that open with a story scene: camera and display hidden, first script step run.
  static bool isStoryLevel(int level);
};

}  // namespace tc

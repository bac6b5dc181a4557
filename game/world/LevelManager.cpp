/*
 * Turns the stored choice of level and rider into a playable scene. Start must pick the bike
 * before it loads the level, because loading asks the level run for the player it is to place.
 * Loading then activates the level's root, opens any story, gives the bike its road and moves it
 * to the marker. Objective texts come separately, when showDialog is called. Table reads go
 * through entryFor, so a missing entry arrives as null and its step is skipped.
 */
#include "game/world/LevelManager.h"

#include "game/state/GameConstants.h"
#include "game/world/CutScenes.h"
#include "game/world/DialogScript.h"
#include "game/world/LevelRun.h"
#include "game/world/levelgen/LevelData.h"
#include "game/world/levelgen/TrackBuilder.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/packages/BikeHandling.h"
#include "platform/packages/BikeReset.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/NullSafe.h"

namespace tc {

namespace {
/// The ground beside the road by the level's theme: grip share and share of top speed kept.
/// City pavement holds best; gravel, sand and snow slow a bike that runs wide more.
Surface offRoadSurface(const std::string& theme) {
  if (theme == "highway") return {0.65f, 0.55f};     // gravel shoulder
  if (theme == "desert") return {0.55f, 0.45f};      // sand
  if (theme == "snow hills") return {0.45f, 0.45f};  // snow
  // Also the answer for a theme that matches none of the names above exactly.
  return {0.75f, 0.65f};                             // pavement and kerbs: downtown, docks, night
}

// Null means the level has no objective text; showDialog branches on that.
const char* objectiveText(int level) {
  switch (level) {
    case 1:
      return "Kill Three Enemy Soldiers and then Goto the Next Destination!";
    case 2:
      return "Kill Four Enemy Soldiers and then Goto the Next Destination!";
    case 3:
      return "Avoid the Icy Waters & Follow Arrows to Goto the Top, Kill Three Soldiers!";
    case 4:
      return "Kill Enemy Soldiers on your way to Rescue the Civilian!";
    case 5:
      return "Rescue Civilians Near Crash Site, Kill All Enemy Soldiers";
    case 6:
      return "Kill All Enemy Soldiers and Rescue Civilian in Red Building!";
    case 7:
      return "Kill All Enemy Soldiers and Rescue Civilian in Next Green Building!";
    case 8:
      return "Rescue Executive in Next Building, Kill All Enemy Soldiers You Encounter!";
    default:
      return nullptr;
  }
}
}  // namespace

GameObject* LevelManager::entryFor(const std::vector<Ref<GameObject>>& table, int level) {
  // Both ends are checked before the subtraction: with 20 entries, level 1 reads slot 0 and level
  // 20 slot 19, while 0 and 21 give null.
  return level >= 1 && level <= static_cast<int>(table.size()) ? table[static_cast<size_t>(level - 1)].get()
                                                               : nullptr;
}

bool LevelManager::isStoryLevel(int n) {
  return n == 1 || n == 2 || n == 3 || n == 4 || n == 5 || n == 9 || n == 13 || n == 17;
}

void LevelManager::awake() {
  if (!testMode) return;
  // This overwrites the shared choice itself, so other readers such as LoadPlayer follow the
  // override too.
  GameConstants::activeLevel = level;
  GameConstants::activeCharacter = character;
}

void LevelManager::start() {
  setPlayerBike();
  loadLevel();
}

void LevelManager::setPlayerBike() {
  if (!gpm) return;
  GameObject* bike = entryFor(playerBikes, GameConstants::activeCharacter);
  // Passed on even when null, so the run does not keep an earlier bike as its player.
  gpm->setPlayer(bike);
  if (!bike) return;
  bike->setActive(true);
  gpm->aimCameraAt(*bike);
}

// The bike's reset to the road rides along the level's road line.
void LevelManager::giveRoad(GameObject& bike, int n) {
  auto* reset = bike.getComponent<BikeReset>();
  Engine* e = Engine::current();
  if (!reset || !e) return;
  std::string error;
  std::optional<LevelData> data = LevelData::load(e->config().contentDir, n, &error);
  // Without level data the bike keeps the reset settings it already had, and the level still
  // loads.
  if (!data) {
    Log::plain("No road to reset to: " + error);
    return;
  }
  std::vector<glm::vec3> line;
  line.reserve(data->centerline.size());
  // The centre line is flat data, so its second coordinate becomes z and the height is 0: (12, 30)
  // turns into (12, 0, 30).
  for (const glm::vec2& p : data->centerline) line.emplace_back(p.x, 0.0f, p.y);
  // The reset takes half the width, measured from the centre line: a 14 m road reaches 7 m to each
  // side.
  reset->setRoad(line, data->closed, data->width * 0.5f);
  // Scraping along the barriers beside the road is still on it; beyond them is not.
  reset->offRoadMargin = TrackBuilder::kBarrierGap + 0.6f;
  Surface ground = offRoadSurface(data->theme);
  reset->offRoadGrip = ground.grip;
  reset->offRoadTopShare = ground.topShare;
}

void LevelManager::loadLevel() {
  const int n = GameConstants::activeLevel;
  if (n < 1 || n > 20 || !gpm) return;
  setActive(entryFor(levels, n), true);
  if (isStoryLevel(n)) {
    // Camera, minimap and display are hidden before the story step runs, so that anything the step
    // itself shows is not hidden again.
    setActive(gpm->mainCamera(), false);
    gpm->toggleMiniMap(false);
    gpm->setHudShown(false);
    gpm->setGameCounter();
  } else if (n == 6) {
    // Level 6 runs its opening step too, but with the driving view left on.
    gpm->setGameCounter();
  }
  GameObject* marker = entryFor(startingPoints, n);
  GameObject* player = gpm->playerBike();
  // Done before the marker is checked, so a level without a start marker still gives the bike a
  // road to reset to.
  if (player) giveRoad(*player, n);
  if (!player || !marker) return;
  Transform& pt = player->transform();
  // The position is the marker's world position for every level; only the orientation differs
  // below. For a marker with no turn of its own under a parent turned by 90 degrees, levels 4 and
  // 9 give the bike a local turn of 0, the others a world turn of 90.
  pt.setPosition(marker->transform().position());
  // Levels 4 and 9 take the marker's local orientation, as their content was laid out for.
  if (n == 4 || n == 9)
    pt.localRotation = marker->transform().localRotation;
  else
    pt.setRotation(marker->transform().rotation());
}

void LevelManager::startFirstLevel() {
  if (!gpm) return;
  // The marker is level 1's whatever level is active, whereas the objective shown at the end
  // follows the active level.
  GameObject* marker = entryFor(startingPoints, 1);
  GameObject* player = gpm->playerBike();
  if (player && marker) {
    player->transform().setPosition(marker->transform().position());
    player->transform().setRotation(marker->transform().rotation());
  }
  setActive(gpm->mainCamera(), true);
  gpm->setHudShown(true);
  // Comes last because the objective box hides the display again; for a level without a text the
  // display stays on.
  showDialog();
}

void LevelManager::showDialog() {
  const int n = GameConstants::activeLevel;
  // Levels 1 to 8 have a text. Level 9 has its root activated instead, and other levels do nothing
  // here.
  if (const char* text = objectiveText(n)) {
    if (DialogScript* d = gpm ? gpm->storyDialog() : nullptr) d->showDialogBox(text);
  } else if (n == 9) {
    setActive(entryFor(levels, 9), true);
  }
}

void LevelManager::hideCam() {
  // Only brings up the active level's objective; the camera is not touched.
  showDialog();
}

void LevelManager::fadeIn() {
  if (gpm) gpm->startFadingToBlack();
}

void LevelManager::changeControls() {}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(LevelManager, {
  c.field("testMode", &LevelManager::testMode)
      .field("gpm", &LevelManager::gpm)
      .field("levels", &LevelManager::levels)
      .field("startingPoints", &LevelManager::startingPoints)
      .field("playerBikes", &LevelManager::playerBikes)
      .field("Enemies", &LevelManager::Enemies)
      .field("Traffic", &LevelManager::Traffic)
      .field("weather", &LevelManager::weather)
      .field("CutSceneScripts", &LevelManager::CutSceneScripts)
      .field("level", &LevelManager::level)
      .field("character", &LevelManager::character);
  c.op("setPlayerBike", &LevelManager::setPlayerBike)
      .op("loadLevel", &LevelManager::loadLevel)
      .op("startFirstLevel", &LevelManager::startFirstLevel)
      .op("showDialog", &LevelManager::showDialog)
      .op("hideCam", &LevelManager::hideCam)
      .op("fadeIn", &LevelManager::fadeIn)
      .op("changeControls", &LevelManager::changeControls);
})

/*
 * Applies the chosen rider's look when the object starts, by switching whole models or by swapping
 * one material, depending on isMaterial. Both ways turn the 1-based rider into a list index
 * through the same checked helper, which logs a rider the list does not cover.
 */
#include "game/world/LoadPlayer.h"

#include <string>

#include "game/state/GameConstants.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/NullSafe.h"
#include "platform/view/MeshRenderer.h"

namespace tc {

namespace {
/// Index for the chosen rider, or -1 (and an error line) when the list has no entry for it.
int riderIndex(size_t count, const std::string& what) {
  int i = GameConstants::activeCharacter - 1;
  // The sign is tested before the cast, since -1 as an unsigned size would be huge. With three
  // entries, rider 3 gives 2, while riders 0 and 4 give -1.
  if (i < 0 || static_cast<size_t>(i) >= count) {
    Log::error("LoadPlayer: no " + what + " for rider " + std::to_string(GameConstants::activeCharacter));
    return -1;
  }
  return i;
}
}  // namespace

void LoadPlayer::start() {
  Log::plain("Start:character: " + std::to_string(GameConstants::activeCharacter));
  if (isMaterial)
    loadMaterial();
  else
    loadObject();
}

void LoadPlayer::loadObject() {
  // All are hidden before the index is known, so a rider without a model leaves none showing.
  for (const Ref<GameObject>& o : objectsToRender) setActive(o, false);
  int i = riderIndex(objectsToRender.size(), "model");
  if (i >= 0) setActive(objectsToRender[static_cast<size_t>(i)], true);
}

void LoadPlayer::loadMaterial() {
  auto* mr = gameObject().getComponent<MeshRenderer>();
  if (!mr) return;
  int i = riderIndex(materialToRender.size(), "material");
  if (i < 0) return;
  // Works on a copy of the whole list and hands it back in one go, so the other slots keep their
  // materials and an early return changes nothing.
  std::vector<MaterialPtr> list = mr->sharedMaterials();
  // With two materials on the renderer, only slots 0 and 1 pass.
  if (MaterialLayerNumber < 0 || static_cast<size_t>(MaterialLayerNumber) >= list.size()) {
    Log::error("LoadPlayer: no material slot " + std::to_string(MaterialLayerNumber) + " on " + name());
    return;
  }
  list[static_cast<size_t>(MaterialLayerNumber)] = materialToRender[static_cast<size_t>(i)];
  mr->setMaterials(std::move(list));
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(LoadPlayer, {
  c.field("isMaterial", &LoadPlayer::isMaterial)
      .field("MaterialLayerNumber", &LoadPlayer::MaterialLayerNumber)
      .field("materialToRender", &LoadPlayer::materialToRender)
      .field("objectsToRender", &LoadPlayer::objectsToRender);
  c.op("loadObject", &LoadPlayer::loadObject).op("loadMaterial", &LoadPlayer::loadMaterial);
})

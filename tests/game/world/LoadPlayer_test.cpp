/*
 * Exercises the two ways LoadPlayer applies GameConstants::activeCharacter when it starts: it
 * either leaves one model of a list active or puts the rider's material into one slot of the
 * MeshRenderer on its object. Riders count from 1, list entries from 0.
 */
#include "game/world/LoadPlayer.h"

#include "game/world/LevelWorldFixture.h"
#include "platform/view/MeshRenderer.h"

namespace tc::test {
namespace {

using LoadPlayerTest = LevelWorldFixture;

TEST_F(LoadPlayerTest, ObjectModeLeavesOnlyTheChosenRidersModelActive) {
  GameConstants::activeCharacter = 3;
  GameObject& holder = make("riderModels");
  // The holder stays inactive until objectsToRender is filled, so that the component does not
  // start with an empty list.
  holder.setActive(false);
  auto& lp = holder.addComponent<LoadPlayer>();
  std::vector<Ref<GameObject>> models;
  for (int i = 1; i <= 9; ++i) {
    GameObject& m = make("rider" + std::to_string(i), &holder);
    m.setActive(i % 2 == 1);  // whatever the scene left on
    models.push_back(&m);
  }
  lp.objectsToRender = models;
  holder.setActive(true);
  frames(1);
  EXPECT_TRUE(logged("Start:character: 3"));
  // Rider 3 is entry 2. Entries 1, 3, 5 and 7 began inactive and must stay so.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(models[i]->activeSelf(), i == 2) << "model " << i + 1;
}

TEST_F(LoadPlayerTest, MaterialModeReplacesOnlyItsSlot) {
  GameConstants::activeCharacter = 2;
  std::vector<MaterialPtr> own, riders;
  for (int i = 0; i < 3; ++i) own.push_back(std::make_shared<Material>());
  for (int i = 0; i < 9; ++i) riders.push_back(std::make_shared<Material>());
  GameObject& body = make("riderBody");
  auto& mr = body.addComponent<MeshRenderer>();
  mr.materials = own;
  auto& lp = body.addComponent<LoadPlayer>();
  lp.isMaterial = true;
  lp.MaterialLayerNumber = 1;
  lp.materialToRender = riders;
  frames(1);
  // Slot 1 comes from MaterialLayerNumber, whereas riders[1] comes from rider 2; the neighbouring
  // slots keep their materials.
  EXPECT_EQ(mr.materials, (std::vector<MaterialPtr>{own[0], riders[1], own[2]}));
  EXPECT_TRUE(logged("Start:character: 2"));
}

TEST_F(LoadPlayerTest, MissingEntriesAreReportedAndChangeNothing) {
  GameConstants::activeCharacter = 9;
  GameObject& body = make("riderBody");
  auto& mr = body.addComponent<MeshRenderer>();
  MaterialPtr own = std::make_shared<Material>();
  mr.materials = {own};
  auto& lp = body.addComponent<LoadPlayer>();
  lp.isMaterial = true;
  // Rider 9 needs entry 8, but the list holds one material, so the renderer must keep its own.
  lp.materialToRender = {std::make_shared<Material>()};
  frames(1);
  EXPECT_EQ(mr.material(), own);
  EXPECT_TRUE(logged("LoadPlayer: no material for rider 9"));
}

}  // namespace
}  // namespace tc::test

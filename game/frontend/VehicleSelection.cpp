/*
 * Lets the player page between two vehicles and carries the choice to the next scene. The paging
 * methods only change currentCar; update turns the number into visible models and a name on its
 * next run. The choice reaches activeCharacter solely through toLevelSelection, so going back to
 * the main menu leaves the earlier one in place.
 */
#include "game/frontend/VehicleSelection.h"

#include <string>

#include "game/frontend/CharacterSelection.h"
#include "game/frontend/MenuControls.h"
#include "game/state/GameConstants.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

void VehicleSelection::start() {
  currentCar = GameConstants::activeCharacter;
}

void VehicleSelection::update() {
  Log::plain("currentCar: " + std::to_string(currentCar));
  // Other numbers must stop here, since the test below would treat each of them as vehicle 2.
  if (currentCar != 1 && currentCar != 2) return;
  const bool large = currentCar == 1;
  setActive(largeCar, large);
  setActive(smallCar, !large);
  if (carName) carName->setText(large ? "Luxury Saloon" : "VirarEved Erozi");
}

void VehicleSelection::nextCar() {
  currentCar += 1;
  // From 2 the sum is 3 and wraps to 1; a start number beyond 2 also lands on 1.
  if (currentCar > 2) currentCar = 1;
}

void VehicleSelection::prevCar() {
  currentCar -= 1;
  if (currentCar == 0) currentCar = 1;
}

void VehicleSelection::toLevelSelection() {
  // A locked bike is shown, never ridden: the rider keeps the bike chosen before.
  if (CharacterSelection::isAvailable(currentCar)) GameConstants::activeCharacter = currentCar;
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("LevelSelection");
}

void VehicleSelection::toMainMenu() {
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene("MainMenu");
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(VehicleSelection, {
  c.field("btnSound", &VehicleSelection::btnSound)
      .field("smallCar", &VehicleSelection::smallCar)
      .field("largeCar", &VehicleSelection::largeCar)
      .field("carName", &VehicleSelection::carName)
      .field("currentCar", &VehicleSelection::currentCar);
  c.op("nextCar", &VehicleSelection::nextCar)
      .op("prevCar", &VehicleSelection::prevCar)
      .op("toLevelSelection", &VehicleSelection::toLevelSelection)
      .op("toMainMenu", &VehicleSelection::toMainMenu);
})

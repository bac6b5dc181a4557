/*
 * Turns each choice into a scene change, with leaving_ letting only the first one count, so a
 * second press cannot alter TimeTrial::enabled or load another scene.
 */
#include "game/frontend/ModeSelectionMenu.h"

#include "game/frontend/MenuControls.h"
#include "game/play/TimeTrial.h"
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"

namespace tc {

void ModeSelectionMenu::update() {
  if (Application::backKeyReleased()) toLevelSelection();
}

void ModeSelectionMenu::toLevelSelection() {
  if (!leaving_) TimeTrial::enabled = false;
  leave("LevelSelection");
}
void ModeSelectionMenu::toTimeTrial() {
  if (!leaving_) TimeTrial::enabled = true;
  leave("LevelSelection");
}
// Leaves TimeTrial::enabled as it was.
void ModeSelectionMenu::toMainMenu() {
  leave("MainMenu");
}

// The flag is never reset here; it lasts as long as this component.
void ModeSelectionMenu::leave(const char* scene) {
  if (leaving_) return;
  leaving_ = true;
  MenuControls::click(btnSound.get());
  Engine::current()->loadScene(scene);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(ModeSelectionMenu, {
  c.field("btnSound", &ModeSelectionMenu::btnSound);
  c.op("toLevelSelection", &ModeSelectionMenu::toLevelSelection)
      .op("toTimeTrial", &ModeSelectionMenu::toTimeTrial)
      .op("toMainMenu", &ModeSelectionMenu::toMainMenu);
})

/*
 * Shows and hides the story's text boxes and switches the driving display the opposite way through
 * the level run. The two boxes differ: the objective box also takes the minimap away and gives it
 * back, while closing the dialogue box ends the run as complete. Box, text and run are each
 * optional, and a missing one skips only its own step.
 */
#include "game/world/DialogScript.h"

#include "game/world/LevelRun.h"
#include "platform/core/ClassRegistry.h"
#include "platform/ui/NullSafe.h"
#include "platform/ui/Widgets.h"

namespace tc {

namespace {
// Gives null both for a missing object and for one without a button, so callers need a single
// test.
Button* buttonOf(GameObject* o) {
  return o ? o->getComponent<Button>() : nullptr;
}
}  // namespace

void DialogScript::showDialogs(const std::string& textToShow) {
  setActive(dialogBox, true);
  // The button is off while the text is swapped and on again at the end, so the box is left
  // tappable even if it was disabled before.
  if (Button* b = buttonOf(dialogBox.get())) b->setInteractable(false);
  if (gpm) gpm->setHudShown(false);
  if (dialogText) dialogText->setText(textToShow);
  if (Button* b = buttonOf(dialogBox.get())) b->setInteractable(true);
}

void DialogScript::showDialogBox(const std::string& textToShow) {
  if (objText) objText->setText(textToShow);
  setActive(objBox, true);
  if (gpm) {
    gpm->setHudShown(false);
    gpm->toggleMiniMap(false);
  }
}

void DialogScript::hideDialogBox() {
  setActive(objBox, false);
  if (gpm) {
    gpm->setHudShown(true);
    gpm->toggleMiniMap(true);
  }
}

void DialogScript::hideDialogs() {
  setActive(dialogBox, false);
  if (gpm) {
    gpm->setHudShown(true);
    // Closing this box completes the level, so call it only where the story is meant to end.
    gpm->complete();
  }
}

void DialogScript::showCanvas() {
  if (gpm) {
    gpm->setHudShown(true);
    gpm->toggleMiniMap(true);
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(DialogScript, {
  c.field("dialogText", &DialogScript::dialogText)
      .field("objText", &DialogScript::objText)
      .field("objBox", &DialogScript::objBox)
      .field("dialogBox", &DialogScript::dialogBox)
      .field("gpm", &DialogScript::gpm);
  c.op("showDialogs", &DialogScript::showDialogs)
      .op("showDialogBox", &DialogScript::showDialogBox)
      .op("hideDialogBox", &DialogScript::hideDialogBox)
      .op("hideDialogs", &DialogScript::hideDialogs)
      .op("showCanvas", &DialogScript::showCanvas);
})

/*
 * Shows or hides one panel with a click sound; an empty panel reference makes the component act on
 * its own object, and both controls go through the same target() choice.
 */
#include "game/frontend/PanelToggle.h"

#include "game/frontend/MenuControls.h"
#include "platform/core/ClassRegistry.h"

namespace tc {

GameObject& PanelToggle::target() {
  return panel ? *panel : gameObject();
}

void PanelToggle::open() {
  MenuControls::click(btnSound.get());
  target().setActive(true);
}

void PanelToggle::close() {
  MenuControls::click(btnSound.get());
  target().setActive(false);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(PanelToggle, {
  c.field("panel", &PanelToggle::panel).field("btnSound", &PanelToggle::btnSound);
  c.op("open", &PanelToggle::open).op("close", &PanelToggle::close);
})

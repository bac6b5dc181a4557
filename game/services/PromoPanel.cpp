/*
 * Deactivates the assigned panel, or the parent object when none is assigned, and does nothing
 * when there is neither.
 */
#include "game/services/PromoPanel.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

void PromoPanel::closePanel() {
  GameObject* target = panel ? panel.get() : gameObject().parent();
  if (target) target->setActive(false);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(PromoPanel, {
  c.field("panel", &PromoPanel::panel);
  c.op("closePanel", &PromoPanel::closePanel);
})

#include "game/services/DisableAdUi.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"

namespace tc {

// A delayed call rather than a sequence: a sequence may not deactivate its own object (that
// ends the sequence while it runs).
void DisableAdUi::onEnable() {
  invoke("hideNow", kShownSeconds);
}

void DisableAdUi::onDisable() {
  cancelInvoke();
}

void DisableAdUi::hideNow() {
  gameObject().setActive(false);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(DisableAdUi, { c.op("hideNow", &DisableAdUi::hideNow); })

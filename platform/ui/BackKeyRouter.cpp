/*
 * Scans the layout's nodes from last to first and returns the first button that passes the checks,
 * so later nodes win.
 */
#include "platform/ui/BackKeyRouter.h"

#include "platform/input/Input.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace tc {

Button* BackKeyRouter::target(const UiLayout& layout, const Input& input) {
  if (!input.backPressed()) return nullptr;
  const auto& nodes = layout.nodes();
  for (size_t i = nodes.size(); i-- > 0;) {
    Button* b = nodes[i].button;
    if (!b || !b->backKey || !b->enabled() || !b->interactable) continue;
    // Without `backKeyPadB`, a button also needs `backPressedNotPadB()` to be true.
    if (!b->backKeyPadB && !input.backPressedNotPadB()) continue;
    if (layout.reachable(*b)) return b;
  }
  return nullptr;
}

}  // namespace tc

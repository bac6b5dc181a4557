/*
 * Holds the widget operations that do more than store a field, and registers the UI components
 * with their fields under text names.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Trace.h"

namespace tc {

void Text::setText(const std::string& s) {
  // Equal text returns early, so callers may set it every frame and only real changes are traced.
  if (s == text) return;
  text = s;
  Trace::text(name(), text);
}

bool Button::press() {
  // Refusing comes before the observer, so a press that did not run is never reported.
  if (!interactable || !isActiveAndEnabled()) return false;
  // Copy: a bound call may change this button's bindings or load another scene.
  std::vector<Binding> calls = onClick;
  if (pressObserver) pressObserver(*this);
  // No member is touched from here on, because a binding may destroy this button.
  for (auto& b : calls) b.invoke();
  return true;
}

// With the default range 0 to 100, 130 is stored as 100. Requires minValue <= maxValue, as
// std::clamp does; writing `value` directly skips the clamp.
void Slider::setValue(float v) {
  value = std::clamp(v, minValue, maxValue);
}

}  // namespace tc

using namespace tc;

// The "press" operation registered for Button goes through Button::press(), so it obeys the same
// checks as a player's press.
TC_REGISTER_COMPONENT(Canvas,
                      { c.field("sortOrder", &Canvas::sortOrder).field("autoFocus", &Canvas::autoFocus); })
TC_REGISTER_COMPONENT(RectLayout, {
  c.field("anchor", &RectLayout::anchor)
      .field("pivot", &RectLayout::pivot)
      .field("offset", &RectLayout::offset)
      .field("size", &RectLayout::size)
      .field("stretch", &RectLayout::stretch);
})
TC_REGISTER_COMPONENT(Text, {
  c.field("text", &Text::text)
      .field("color", &Text::color)
      .field("fontSize", &Text::fontSize)
      .field("align", &Text::align)
      .field("bold", &Text::bold);
})
TC_REGISTER_COMPONENT(UIImage, {
  c.field("color", &UIImage::color)
      .field("texture", &UIImage::texture)
      .field("fullScreen", &UIImage::fullScreen);
})
TC_REGISTER_COMPONENT(Button, {
  c.field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .field("backKey", &Button::backKey)
      .field("backKeyPadB", &Button::backKeyPadB)
      .field("autoFocus", &Button::autoFocus)
      .field("arrowKey", &Button::arrowKey);
  c.op(
      "press", +[](Button& b) { b.press(); });
})
TC_REGISTER_COMPONENT(Slider, {
  c.field("value", &Slider::value)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("fillColor", &Slider::fillColor);
})

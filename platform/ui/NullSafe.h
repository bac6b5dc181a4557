#pragma once
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tc {

// Scene data may leave an optional object or text out, and a referenced one may be gone: these
// switch or write it when it is there and do nothing otherwise.

inline void setActive(GameObject* o, bool on) {
  if (o) o->setActive(on);
}
inline void setActive(const Ref<GameObject>& o, bool on) {
  setActive(o.get(), on);
}
inline void setText(Text* t, const std::string& s) {
  if (t) t->setText(s);
}
inline void setText(const Ref<Text>& t, const std::string& s) {
  setText(t.get(), s);
}

}  // namespace tc

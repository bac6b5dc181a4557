#include "game/world/TitleCard.h"

#include "game/world/Fade.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Widgets.h"

namespace tc {

void TitleCard::start() {
  if (!fade) fade = gameObject().getComponent<Fade>();
  // The fade aims at transparent when it starts (it is listed first, so it has): turn it round.
  if (!fade || !fade->image) return;
  fade->FadeIn();
  invoke("fadeOut", holdTime);
}

void TitleCard::lateUpdate() {
  if (!fade || !fade->image) return;
  for (Text* t : pointers(texts))
    if (t) t->color.a = fade->image->color.a;
}

void TitleCard::fadeOut() {
  if (fade) fade->FadeOut();
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(TitleCard, {
  c.field("fade", &TitleCard::fade).field("texts", &TitleCard::texts).field("holdTime", &TitleCard::holdTime);
  c.op("fadeOut", &TitleCard::fadeOut);
})

/*
 * Polls the URL opener once a frame for addresses that failed to open and puts one into a panel,
 * which stays up until close() hides it. Only the kept instance polls, so a duplicate does not
 * take failures away from it.
 */
#include "game/services/LinkNotice.h"

#include "platform/app/UrlOpener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Widgets.h"

namespace tc {

std::string LinkNotice::shown(const std::string& url) {
  if (url.size() <= kShownLength) return url;
  // The dots count toward the limit: a 100-character address keeps its first 73 characters and
  // comes out 76 long.
  return url.substr(0, kShownLength - 3) + "...";
}

void LinkNotice::awake() {
  keepFirstInstance(*this, instance);
}

void LinkNotice::onDestroy() {
  if (instance == this) instance = nullptr;
}

void LinkNotice::update() {
  if (instance != this) return;
  const std::vector<std::string> failed = UrlOpener::takeFailures();
  if (failed.empty()) return;
  // When several addresses failed since the last check, only the last is logged and shown.
  const std::string& url = failed.back();
  Log::plain("Could not open the browser for " + url);
  if (address) address->setText(shown(url));
  if (panel) panel->setActive(true);
}

void LinkNotice::close() {
  if (btnSound) btnSound->play();
  if (panel) panel->setActive(false);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(LinkNotice, {
  c.field("panel", &LinkNotice::panel)
      .field("address", &LinkNotice::address)
      .field("btnSound", &LinkNotice::btnSound);
  c.op("close", &LinkNotice::close);
})

/*
 * Fills one promotion box from the cpManager entry chosen by CpID and opens that entry's link on
 * request. start() hides the box, then shows a picture already present or downloads one, and
 * fetches the link separately if it is missing. Results go into the shared entry, and display()
 * copies the picture from there into the widget.
 */
#include "game/services/LoadCp.h"

#include "game/services/PromoContent.h"
#include "game/services/cpManager.h"
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Widgets.h"

namespace tc {

Links* LoadCp::entry() const {
  cpManager* m = cpManager::instance;
  // With three entries, CpID 0 to 2 are valid. The pointer leads into the manager's vector, so it
  // must not be kept across a wait.
  if (!m || CpID < 0 || CpID >= static_cast<int>(m->_links.size())) return nullptr;
  return &m->_links[static_cast<size_t>(CpID)];
}

void LoadCp::start() {
  if (YourRawImage) {
    YourRawImage->setEnabled(false);
    // Keeps an empty box from being pressed; display() turns the button back on.
    if (auto* button = YourRawImage->gameObject().getComponent<Button>()) button->setInteractable(false);
  }
  Links* e = entry();
  if (!e) return;
  if (e->CpTexture)
    display();
  else
    startSequence(GetTextureOnline());
  if (e->Link.empty()) startSequence(GetTextOnline());
}

void LoadCp::display() {
  Links* e = entry();
  if (!e || !e->CpTexture || !YourRawImage) return;
  YourRawImage->picture = e->CpTexture;
  if (caption) caption->setText(e->caption);
  YourRawImage->setEnabled(true);
  GameObject& element = YourRawImage->gameObject();
  if (auto* button = element.getComponent<Button>()) button->setInteractable(true);
  if (GameObject* decoration = element.child(0)) decoration->setActive(true);
}

Sequence LoadCp::GetTextureOnline() {
  HttpClient* http = cpManager::client();
  Links* e = entry();
  if (!http || !e || e->ImageUrl.empty()) co_return;
  auto request = http->getImage(e->ImageUrl);
  // The raw pointer stays valid because `request` lives in the suspended sequence.
  co_await WaitUntil{[r = request.get()] { return r->isDone(); }};
  auto picture = PromoContent::picture(*request);
  if (!picture) co_return;
  // Looked up again because the manager or its list may have changed during the wait.
  if (Links* now = entry()) now->CpTexture = std::move(picture);
  display();
}

Sequence LoadCp::GetTextOnline() {
  HttpClient* http = cpManager::client();
  Links* e = entry();
  if (!http || !e || e->TextUrl.empty()) co_return;
  auto request = http->getText(e->TextUrl);
  co_await WaitUntil{[r = request.get()] { return r->isDone(); }};
  if (!PromoContent::answered(*request)) co_return;
  Log::debug(PromoContent::forLog(request->text()));
  if (Links* now = entry()) now->Link = PromoContent::link(request->text());
}

void LoadCp::OpenLink() {
  Links* e = entry();
  const std::string link = e ? e->Link : std::string();
  Log::debug("link is " + link);
  // Until a link has arrived, a press does nothing beyond the log line.
  if (!link.empty()) Application::openURL(link);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(LoadCp, {
  c.field("CpID", &LoadCp::CpID)
      .field("YourRawImage", &LoadCp::YourRawImage)
      .field("caption", &LoadCp::caption);
  c.op("OpenLink", &LoadCp::OpenLink);
})

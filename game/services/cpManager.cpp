/*
 * Fills the promotion entries in two stages: waking can rebuild the list from the settings and
 * decodes shipped pictures, then start launches three downloads that run side by side over the
 * same list. Each download writes a field of its own, so they need no order among themselves, and
 * a downloaded picture replaces a shipped one.
 */
#include "game/services/cpManager.h"

#include "game/services/Analytics.h"
#include "game/services/PromoContent.h"
#include "game/state/GameConfig.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"

namespace tc {

HttpClient* cpManager::client() {
  Engine* e = Engine::current();
  return e ? e->service<HttpClient>() : nullptr;
}

void cpManager::awake() {
  if (!keepFirstInstance(*this, instance)) return;
  // Comes before loadCreatives because readConfig throws the old entries away, together with their
  // textures.
  if (useConfig) readConfig();
  loadCreatives();
}

void cpManager::loadCreatives() {
  Engine* e = Engine::current();
  const std::string contentDir = e ? e->config().contentDir : std::string();
  for (Links& l : _links) {
    // An entry that already holds a texture keeps it and is not decoded again.
    if (l.imageFile.empty() || l.CpTexture) continue;
    std::string why;
    if (auto picture = PromoContent::shippedPicture(contentDir, l.imageFile, &why)) {
      l.CpTexture = std::move(picture);
    } else {
      Log::error("promotion '" + l.name + "': picture " + l.imageFile + " not shown: " + why);
      Analytics::reportError("promo_creative_failed", "unreadable");
    }
  }
}

void cpManager::readConfig() {
  const nlohmann::json& all = GameConfig::get();
  const nlohmann::json::json_pointer at("/promotion");
  // Without a promotion array the present entries stay; an empty array clears them.
  if (!all.contains(at) || !all.at(at).is_array()) return;
  _links.clear();
  for (const auto& entry : all.at(at)) {
    Links l;
    // An absent key becomes an empty string, which the picture and download steps take as nothing
    // to load.
    l.name = entry.value("name", "");
    l.TextUrl = entry.value("textUrl", "");
    l.statusUrl = entry.value("statusUrl", "");
    l.ImageUrl = entry.value("imageUrl", "");
    l.imageFile = entry.value("image", "");
    l.caption = entry.value("text", "");
    l.Link = entry.value("link", "");
    _links.push_back(std::move(l));
  }
}

void cpManager::start() {
  if (instance != this) return;
  startSequence(GetShowStatus());
  startSequence(GetTexture());
  startSequence(GetText());
}

void cpManager::onDestroy() {
  // Another copy being destroyed must not clear the pointer to the live instance.
  if (instance == this) instance = nullptr;
}

void cpManager::loadScene(const std::string& sceneToLoad) {
  if (Engine* e = Engine::current()) e->loadScene(sceneToLoad);
}

// Each download walks the list one request at a time, past entries without that address. Only a
// success answer fills an entry's field; a network failure or an error status leaves it as it was
// (a shipped creative then stays).

Sequence cpManager::GetShowStatus() {
  for (size_t i = 0; i < _links.size(); ++i) {
    if (_links[i].statusUrl.empty()) continue;  // nothing served for this entry
    // Asked for again on each turn, because the waits span frames and the client may have changed
    // since.
    HttpClient* http = client();
    if (!http) co_return;
    auto request = http->getText(_links[i].statusUrl);
    // The sequence holds request across the wait, which keeps the raw pointer valid while the
    // condition is polled.
    co_await WaitUntil{[r = request.get()] { return r->isDone(); }};
    if (!PromoContent::answered(*request)) continue;
    // Kept exactly as received, without the trimming that GetText gives a link.
    _links[i].shouldShow = request->text();
    Log::debug(PromoContent::forLog(request->text()));
  }
}

Sequence cpManager::GetTexture() {
  for (size_t i = 0; i < _links.size(); ++i) {
    if (_links[i].ImageUrl.empty()) continue;  // nothing served for this entry
    HttpClient* http = client();
    if (!http) co_return;
    auto request = http->getImage(_links[i].ImageUrl);
    co_await WaitUntil{[r = request.get()] { return r->isDone(); }};
    // picture makes its own checks and reports its own failures, so answered is not asked here.
    if (auto picture = PromoContent::picture(*request)) _links[i].CpTexture = std::move(picture);
  }
}

Sequence cpManager::GetText() {
  for (size_t i = 0; i < _links.size(); ++i) {
    if (_links[i].TextUrl.empty()) continue;  // nothing served for this entry
    HttpClient* http = client();
    if (!http) co_return;
    auto request = http->getText(_links[i].TextUrl);
    co_await WaitUntil{[r = request.get()] { return r->isDone(); }};
    if (!PromoContent::answered(*request)) continue;
    Log::debug(PromoContent::forLog(request->text()));
    // Replaces a link from the settings; a success answer with a blank body leaves the link empty.
    _links[i].Link = PromoContent::link(request->text());
  }
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(cpManager, {
  c.field("_links", &cpManager::_links).field("useConfig", &cpManager::useConfig);
  c.op("loadScene", &cpManager::loadScene);
})

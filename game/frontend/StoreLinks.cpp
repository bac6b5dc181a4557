// The store links of the game state come from the configuration (links.storeBase,
// links.packageName, links.developerId), set once when the application starts, before any
// component's start step; missing entries keep the built-in links.
#include "game/state/GameConfig.h"
#include "game/state/GameConstants.h"
#include "platform/app/Application.h"

namespace tc {
namespace {

void configureStoreLinks() {
  std::string base = GameConfig::value<std::string>("/links/storeBase", "");
  std::string package = GameConfig::value<std::string>("/links/packageName", "");
  std::string developer = GameConfig::value<std::string>("/links/developerId", "");
  if (base.empty() || package.empty() || developer.empty()) return;
  GameConstants::configureLinks(base, package, developer);
}

[[maybe_unused]] const bool registered = Application::registerRunOnStart(configureStoreLinks);

}  // namespace
}  // namespace tc

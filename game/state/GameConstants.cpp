/*
 * Picks stored key names by number and rebuilds the store links in the process-wide state.
 */
#include "game/state/GameConstants.h"

namespace tc {

const std::string& GameConstants::carKey(int n) {
  static const std::string* keys[] = {&car1, &car2, &car3, &car4, &car5};
  // Out-of-range numbers are clamped: 0 gives car1 and 9 gives car5.
  return *keys[(n < 1 ? 1 : n > 5 ? 5 : n) - 1];
}

void GameConstants::configureLinks(const std::string& storeBase, const std::string& package,
                                   const std::string& developerId) {
  packageName = package;
  moreAppsLink = storeBase + "/store/apps/developer?id=" + developerId;
  rateUsLink = storeBase + "/store/apps/details?id=" + packageName;
}

}  // namespace tc

#include "game/state/GameConstants.h"

namespace tc {

const std::string& GameConstants::carKey(int n) {
  static const std::string* keys[] = {&car1, &car2, &car3, &car4, &car5};
  return *keys[(n < 1 ? 1 : n > 5 ? 5 : n) - 1];
}

void GameConstants::configureLinks(const std::string& storeBase, const std::string& package,
                                   const std::string& developerId) {
  packageName = package;
  moreAppsLink = storeBase + "/store/apps/developer?id=" + developerId;
  rateUsLink = storeBase + "/store/apps/details?id=" + packageName;
}

void GameConstants::reset() {
  activeLevel = 1;
  rateUsCount = 0;
  activeCharacter = 1;
  riderCount.fill(1);
  packageName = "city.throttle.game";
  moreAppsLink = "https://store.example.com/store/apps/developer?id=Throttle+City+Studio";
  rateUsLink = "https://store.example.com/store/apps/details?id=" + packageName;
  isLevelComplete = false;
  grenadeCheck = false;
  policyPanelOn = false;
  firstTimeCheck = false;
  LocalAdMM = true;
  LocalAdSS = true;
}

}  // namespace tc

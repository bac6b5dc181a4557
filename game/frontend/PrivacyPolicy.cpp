/*
 * Keeps analytics and the ad SDK waiting until consent is given or found stored. start() looks for
 * the stored privacy value 1 and then runs the same steps as the accept control; otherwise the
 * panel waits for an answer. policyPanelOn reads the opposite of its name: true means the panel is
 * closed.
 */
#include "game/frontend/PrivacyPolicy.h"

#include "game/frontend/MenuControls.h"
#include "game/services/Analytics.h"
#include "game/services/VorlAdHandler.h"
#include "game/state/GameConfig.h"
#include "game/state/GameConstants.h"
#include "game/state/Prefs.h"
#include "platform/app/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/ui/NullSafe.h"

namespace tc {

namespace {
const std::string kConsentSet = "ConsentSet";
}

void PrivacyPolicy::awake() {
  std::string configured = GameConfig::value<std::string>("/links/privacy", "");
  if (!configured.empty()) privacyLink = configured;
}

void PrivacyPolicy::start() {
  if (Prefs::getInt(GameConstants::privacy, 0) != 1) return;
  GameConstants::policyPanelOn = true;
  acceptPolicy();
  setActive(privacyPanel, false);
}

void PrivacyPolicy::acceptPolicy() {
  setActive(privacyPanel, false);
  GameConstants::policyPanelOn = true;
  // The consent is saved before the services start, and the privacy value that start() checks is
  // written only after both calls return, so a start cut short between them asks again next time.
  Prefs::setInt(kConsentSet, 1);
  Prefs::save();
  Analytics::initialize(true);
  VorlAdHandler::initializeSDK(true);
  Prefs::setInt(GameConstants::privacy, 1);
  Prefs::save();
}

void PrivacyPolicy::declinePolicy() {
  setActive(privacyPanel, false);
  Analytics::withdrawConsent();
  GameConstants::policyPanelOn = true;
}

void PrivacyPolicy::togglePrivacyPanel(bool val) {
  setActive(privacyPanel, val);
  GameConstants::policyPanelOn = !val;
}

void PrivacyPolicy::visitWebsite() {
  Application::openURL(privacyLink);
}

}  // namespace tc

using namespace tc;
TC_REGISTER_COMPONENT(PrivacyPolicy, {
  c.field("privacyPanel", &PrivacyPolicy::privacyPanel).field("privacyLink", &PrivacyPolicy::privacyLink);
  c.op("acceptPolicy", &PrivacyPolicy::acceptPolicy)
      .op("declinePolicy", &PrivacyPolicy::declinePolicy)
      .op("togglePrivacyPanel", &PrivacyPolicy::togglePrivacyPanel)
      .op("visitWebsite", &PrivacyPolicy::visitWebsite);
})

#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;

/// The consent panel over the main menu. Accepting stores the consent and starts analytics and
/// the ad networks; declining starts nothing and the panel comes back with the next main menu.
/// With consent stored, every main-menu start repeats the accept steps without the panel.
/// Closing the panel in any way unblocks the main menu's back key (GameConstants::policyPanelOn).
class PrivacyPolicy : public Component {
 public:
  Ref<GameObject> privacyPanel;
  /// Address of the privacy-policy page; a configured link (links.privacy) replaces it on waking.
  std::string privacyLink;

  void awake() override;
  void start() override;

  void acceptPolicy();
  void declinePolicy();
  void togglePrivacyPanel(bool val);
  void visitWebsite();
};

}  // namespace tc

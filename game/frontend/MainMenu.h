#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class GameObject;

/// The main menu: creates the stored progress on the first launch, shows the cross-promotion
/// panels once per level run, leads to the other menus and the intro, opens the store pages,
/// and asks before quitting when the back key is released (only once the consent panel has been
/// closed in this run, or consent was stored earlier).
class MainMenu : public Component {
 public:
  Ref<AudioSource> btnSound;
  Ref<GameObject> exitPanel;
  Ref<GameObject> loading;
  Ref<GameObject> bigLocalAd;
  Ref<GameObject> smallLocalAd;

  void start() override;
  void update() override;
  void onApplicationQuit() override;

  void toCharacterSelection();
  void toLevelSelection();
  /// Banner at the press, interstitial at 1.5 s, the scene at 3 s (scaled time); waits for no ad.
  void toVehicleSelection();
  void ad();
  void vehicle();
  void toIntro();
  void RateUs();
  void MoreApps();
  void toggleExitScreen(bool val);
  void YesExit();
  void NoResumePlay();
  void showLocalAd();
};

}  // namespace tc

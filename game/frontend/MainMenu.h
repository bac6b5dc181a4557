#pragma once
#include "platform/core/Component.h"

namespace tc {

class AudioSource;
class GameObject;

/// The main menu: creates the stored progress on the first launch, shows the cross-promotion
/// panels once per level run, leads to the other menus and the intro, opens the store pages,
/// and asks before quitting when the back key is released (only once the consent panel has been
/// closed in this run, or consent was stored earlier).
class MainMenu : public Component {
 public:
  AudioSource* btnSound = nullptr;
  GameObject* exitPanel = nullptr;
  GameObject* loading = nullptr;
  GameObject* bigLocalAd = nullptr;
  GameObject* smallLocalAd = nullptr;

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

#pragma once

namespace tc {

/// The one door through which menus and the gameplay scene ask for ads. Static, no state of
/// its own; forwards to the process's ad manager (AdCalls::instance) when there is one.
class VorlAdHandler {
 public:
  static void initializeSDK(bool consent);
  static void showPlayButtonInterstitial();
  static void showExitInterstitial();
  static void showSuccessInterstitial();
  static void showFailureInterstitial();
  static void showPauseInterstitial();
  static void showMREC();
  static void hideMREC();
  static void hideBanner();
  static void showBanner();
  static void loadRewaredVideo();
  static void showRewardedVideo();

 private:
  /// Run once by the application when it starts: subscribes Quit to the quitting notification.
  static void RunOnStart();
  /// Reports the exit with the active scene's name (GameExitted:<scene>:1).
  static void Quit();
  static const bool registered_;
};

}  // namespace tc

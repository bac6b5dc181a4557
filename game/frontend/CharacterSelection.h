#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class GameObject;
class Slider;
class Text;

/// One row of the bike table: bars in the order of the four sliders.
struct BikeSpec {
  std::array<float, 4> bars;
  /// Stored key that unlocks the bike ("car1".."car5"), or empty for a bike always available.
  const std::string* key;
  /// Text of the unlock control, empty for a bike always available.
  const char* unlockMessage;
};

/// The rider selection: a wrapping carousel of the bikes with their riders, four bike
/// bars, a lock state read from the store on every step, and the move on to the level selection
/// (banner at the press, the scene 3 s later in scaled time).
class CharacterSelection : public Component {
 public:
  static constexpr int kBikes = 9;
  /// Bike n (1-based) is entry n - 1.
  static const std::array<BikeSpec, kBikes>& bikeTable();
  /// A bike with a key is available only when the stored value is exactly 1.
  static bool isAvailable(int bike);

  Ref<AudioSource> btnSound;
  Ref<GameObject> loading;
  /// Bike k on display is element k - 1.
  std::vector<Ref<GameObject>> characters;
  Ref<GameObject> lockImg;
  Ref<Text> dialogTxt;
  Ref<GameObject> selectBtn;
  Ref<GameObject> unlockBtn;
  Ref<GameObject> confirmationPanel;
  Ref<GameObject> completionPanel;
  Ref<GameObject> completionPanel2;
  /// Bike on display, 1-based; 0 before the first step.
  int currentCharacter = 0;
  std::vector<Ref<Slider>> specificationSliders;
  Ref<GameObject> bigLocalAd;
  Ref<GameObject> smallLocalAd;

  void start() override;
  void onApplicationQuit() override;

  void nextCar();
  void prevCar();
  void unlockCharacter();
  void toggleConfirmationPanel(bool val);
  void toggleCompletionPanel(bool val);
  void toggleCompletionPanel2(bool val);
  void toLevelSelection();
  void levels();
  void toMainMenu();
  /// The back key leads to the main menu even while the promotion panels cover the screen
  /// (panels with a close control take it first); not once the move to the level selection
  /// has begun.
  void update() override;
  void showLocalAd();

 private:
  void step(int delta);
  void showLockState();
  void togglePanel(GameObject* panel, bool val);
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class GameObject;
class Text;

/// The vehicle selection: two vehicles and their name line. Opens on the number held in
/// activeCharacter; numbers other than 1 and 2 leave the display as the scene made it.
class VehicleSelection : public Component {
 public:
  Ref<AudioSource> btnSound;
  Ref<GameObject> smallCar;  ///< vehicle 2
  Ref<GameObject> largeCar;  ///< vehicle 1
  Ref<Text> carName;
  /// 1 is "Luxury Saloon", 2 is "VirarEved Erozi".
  int currentCar = 0;

  void start() override;
  /// Logs "currentCar: N" every frame, then shows vehicle 1 or 2.
  void update() override;

  /// Wraps from 2 to 1.
  void nextCar();
  /// Stops at 1: no wrap to 2.
  void prevCar();
  void toLevelSelection();
  void toMainMenu();
};

}  // namespace tc

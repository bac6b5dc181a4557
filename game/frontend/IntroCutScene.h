#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class GameObject;
class Text;

/// The intro ("CutScene"): a bike rides through the street while captions change; the scene
/// goes back to the main menu by itself after `duration` seconds, or at once on any key, tap,
/// pad button or the back key.
class IntroCutScene : public Component {
 public:
  /// Length of the intro, in seconds of game time.
  float duration = 8.0f;
  /// Moved along its local forward axis at `speed` metres per second.
  Ref<GameObject> bike;
  float speed = 10.0f;
  Ref<Text> caption;
  /// Shown one after another, each for an equal share of `duration`.
  std::vector<std::string> captions;

  void start() override;
  void update() override;

  void toMainMenu();
  void nextCaption();

 private:
  static bool anyInput();
  size_t nextCaption_ = 0;
  bool leaving_ = false;
};

}  // namespace tc

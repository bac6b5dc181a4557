#pragma once
#include "platform/core/Component.h"

namespace tc {

class AudioSource;
class GameObject;

/// Opens and closes a menu panel from its own controls (the level selection's locked panel,
/// information panels), with the menu's click sound.
class PanelToggle : public Component {
 public:
  /// The panel; the component's own object when left empty.
  GameObject* panel = nullptr;
  AudioSource* btnSound = nullptr;

  void open();
  void close();

 private:
  GameObject& target();
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;
class GameObject;

/// Opens and closes a menu panel from its own controls (the level selection's locked panel,
/// information panels), with the menu's click sound.
class PanelToggle : public Component {
 public:
  /// The panel; the component's own object when left empty.
  Ref<GameObject> panel;
  Ref<AudioSource> btnSound;

  void open();
  void close();

 private:
  GameObject& target();
};

}  // namespace tc

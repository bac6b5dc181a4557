#pragma once
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace tc {

/// Shared by the menu components: scene data may leave a control out, and a missing control
/// must never stop a move between scenes.
struct MenuControls {
  static void show(GameObject* o, bool on) {
    if (o) o->setActive(on);
  }
  /// The click sound: plays the source from its start.
  static void click(AudioSource* sound) {
    if (sound) sound->play();
  }
};

}  // namespace tc

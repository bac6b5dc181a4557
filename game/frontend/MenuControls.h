#pragma once
#include "platform/audio/AudioSource.h"
#include "platform/ui/NullSafe.h"

namespace tc {

/// Shared by the menu components: scene data may leave a control out, and a missing control
/// must never stop a move between scenes (objects are switched by setActive, platform/ui/NullSafe.h).
struct MenuControls {
  /// The click sound: plays the source from its start.
  static void click(AudioSource* sound) {
    if (sound) sound->play();
  }
};

}  // namespace tc

#pragma once
#include "platform/core/Component.h"

namespace tc {

/// Keeps the background-music object, and whatever the scene attaches to it, alive across scene
/// changes, once per process: later copies destroy their own object (and keep their music from
/// starting; the prefab puts this component before the AudioSource).
class BgSoundController : public Component {
 public:
  /// The kept background-music controller, or null.
  static BgSoundController* Instance() { return instance_; }

  void awake() override;
  void onDestroy() override;

 private:
  static inline BgSoundController* instance_ = nullptr;
};

}  // namespace tc

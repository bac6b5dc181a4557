#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace tc {

class AudioSource;

/// Plays `source` once per level run when the player finishes: as soon as the level is marked
/// complete (a race's finish line, in any place) or when an end marker calls `playOnce`.
class FinishSound : public Component {
 public:
  Ref<AudioSource> source;

  /// The finish sound of the active scene, or null.
  static FinishSound* current();
  void playOnce();

  void awake() override;
  void onDestroy() override;
  void update() override;

 private:
  bool played_ = false;
  bool armed_ = false;
};

}  // namespace tc

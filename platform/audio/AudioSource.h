#pragma once
#include <string>

#include "platform/core/Component.h"

namespace tc {

class AudioMixer;

/// A sound on an object: plays its clip (a synthesised sound's name) through the mixer.
/// Starting to play is traced; without a mixer (tests) only the playing state is kept.
class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;

  void awake() override;
  void onDisable() override;
  void onDestroy() override;

  /// Plays from the start (restarts when already playing).
  void play();
  void stop();
  bool isPlaying() const;
  void setVolume(float v);
  void setPitch(float p);

 private:
  int voice_ = -1;
  double endsAt_ = -1;  ///< loop time the clip ends, without a mixer
};

}  // namespace tc

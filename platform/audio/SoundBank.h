#pragma once
#include <string>

namespace tc {

/// What audio sources need from the sound system: named clips played as voices.
/// The app provides one over the mixer; without it sources only keep their playing state.
class SoundBank {
 public:
  virtual ~SoundBank() = default;
  virtual int play(const std::string& clip, float volume, bool loop, float pitch) = 0;
  virtual void stop(int voice) = 0;
  virtual void setVolume(int voice, float volume) = 0;
  virtual void setPitch(int voice, float pitch) = 0;
  virtual double clipSeconds(const std::string& clip) const = 0;
};

}  // namespace tc

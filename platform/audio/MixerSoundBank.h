#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundBank.h"

namespace tc {

/// The sound bank over a mixer: every sound of SoundSynth's catalogue, plus any clip added by name.
/// Voices are the mixer's ids. The catalogue is synthesised once per process, the first time a bank
/// that is to be heard is made (about 20 ms in an optimised build); a bank that is never heard
/// (`heard` false: no audio device) has the catalogue's clips at their lengths without samples, so
/// its voices start, time and end exactly as they would with the sounds.
class MixerSoundBank : public SoundBank {
 public:
  explicit MixerSoundBank(AudioMixer& mixer, bool heard = true);

  /// Adds or replaces the clip played under `name`; false when the mixer refuses the samples.
  bool addClip(const std::string& name, std::vector<float> samples, int sampleRate);

  /// -1 for an unknown clip or when no voice is free.
  int play(const std::string& clip, float volume, bool loop, float pitch) override;
  void stop(int voice) override;
  void setVolume(int voice, float volume) override;
  void setPitch(int voice, float pitch) override;
  /// 0 for an unknown clip.
  double clipSeconds(const std::string& clip) const override;

  AudioMixer& mixer() { return mixer_; }

 private:
  ClipId find(const std::string& name) const;

  AudioMixer& mixer_;
  std::vector<std::pair<std::string, ClipId>> clips_;
};

}  // namespace tc

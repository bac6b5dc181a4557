#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/SoundBank.h"

namespace tc {

/// The sound bank over a mixer: every sound of SoundSynth's catalogue, synthesised when the bank is
/// made (about 50 ms in an optimised build), plus any clip added by name. Voices are the mixer's ids.
class MixerSoundBank : public SoundBank {
 public:
  explicit MixerSoundBank(AudioMixer& mixer);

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

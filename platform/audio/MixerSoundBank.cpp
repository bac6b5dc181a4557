/*
 * Maps sound names to mixer clips and forwards playback to the mixer, turning its VoiceId into an
 * int where -1 stands for no voice. The constructor fills the name table either with synthesised
 * samples or with silent clips; play() and clipSeconds() then look the name up on each call.
 */
#include "platform/audio/MixerSoundBank.h"

#include "platform/audio/SoundSynth.h"

namespace tc {

namespace {

VoiceId toVoice(int voice) {
  return voice < 0 ? VoiceId::None : static_cast<VoiceId>(voice);
}

}  // namespace

namespace {
// The catalogue is synthesised once per process: every new bank (each game run in a test
// process, the soak run's campaigns) reuses the samples.
const std::vector<std::pair<std::string, std::vector<float>>>& synthesised() {
  static const auto clips = [] {
    std::vector<std::pair<std::string, std::vector<float>>> out;
    for (const SoundSynth::Sound& sound : SoundSynth::catalogue())
      out.emplace_back(std::string(sound.name), sound.make(AudioMixer::kOutputRate));
    return out;
  }();
  return clips;
}
}  // namespace

MixerSoundBank::MixerSoundBank(AudioMixer& mixer, bool heard) : mixer_(mixer) {
  if (heard) {
    // addClip takes the samples by value, so the shared set is copied and stays intact for the
    // next bank.
    for (const auto& [name, samples] : synthesised()) addClip(name, samples, AudioMixer::kOutputRate);
    return;
  }
  for (const SoundSynth::Sound& sound : SoundSynth::catalogue())
    clips_.emplace_back(std::string(sound.name),
                        mixer_.addSilentClip(sound.frames(AudioMixer::kOutputRate), AudioMixer::kOutputRate));
}

bool MixerSoundBank::addClip(const std::string& name, std::vector<float> samples, int sampleRate) {
  const ClipId id = mixer_.addClip(std::move(samples), sampleRate);
  if (id == ClipId::None) return false;
  for (auto& [known, clip] : clips_) {
    if (known == name) {
      // Only the name is repointed: the mixer keeps the old clip, so voices already playing it
      // carry on.
      clip = id;
      return true;
    }
  }
  clips_.emplace_back(name, id);
  return true;
}

// An unknown name yields None, which the mixer answers with no voice or a length of 0, so callers
// here need no check of their own.
ClipId MixerSoundBank::find(const std::string& name) const {
  for (const auto& [known, clip] : clips_) {
    if (known == name) return clip;
  }
  return ClipId::None;
}

int MixerSoundBank::play(const std::string& clip, float volume, bool loop, float pitch) {
  // Music clips are named "music" or "music..." in the catalogue; everything else is an effect.
  const AudioBus bus = clip.rfind("music", 0) == 0 ? AudioBus::Music : AudioBus::Effects;
  const VoiceId voice = mixer_.play(find(clip), volume, loop, pitch, bus);
  // The cast can't turn negative, as ids stay within 31 bits.
  return voice == VoiceId::None ? -1 : static_cast<int>(voice);
}

void MixerSoundBank::stop(int voice) {
  mixer_.stop(toVoice(voice));
}
void MixerSoundBank::setVolume(int voice, float volume) {
  mixer_.setVolume(toVoice(voice), volume);
}
void MixerSoundBank::setPitch(int voice, float pitch) {
  mixer_.setPitch(toVoice(voice), pitch);
}

double MixerSoundBank::clipSeconds(const std::string& clip) const {
  return mixer_.clipDuration(find(clip));
}

}  // namespace tc

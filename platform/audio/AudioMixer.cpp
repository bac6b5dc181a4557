/*
 * Plays mono clips as voices that run on two clocks: advance() moves game time and decides when a
 * non-looping voice has ended, while mix() moves a separate render cursor and produces the
 * samples. The two meet in voices_ under mutex_. play() claims a slot and hands out an id, which
 * the calls on a single voice resolve through find(). With a device, an ended voice lingers as
 * Draining or Releasing until mix() frees its slot; without one the slot is freed at once.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioDevice.h"

namespace tc {

namespace {

// A voice id holds the slot in its low 8 bits and the slot's generation above them: generation 3
// in slot 5 gives 3 * 256 + 5 = 773.
constexpr std::uint32_t kIndexBits = 8;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
static_assert(AudioMixer::kMaxVoices <= (1 << kIndexBits));
constexpr float kMinPitch = 1.0f / 64.0f;
constexpr float kMaxPitch = 16.0f;
/// Absorbs rounding when frame times add up to exactly a clip's length.
constexpr double kEndSlack = 1e-9;

float sanitizeVolume(float v) {
  return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f;
}
float sanitizePitch(float p) {
  return std::isfinite(p) ? std::clamp(p, kMinPitch, kMaxPitch) : 1.0f;
}

void renderThunk(void* mixer, float* out, int frames) {
  static_cast<AudioMixer*>(mixer)->mix(out, frames);
}

}  // namespace

std::unique_ptr<AudioMixer> AudioMixer::createSilent() {
  return std::unique_ptr<AudioMixer>(new AudioMixer());
}

std::unique_ptr<AudioMixer> AudioMixer::createWithDevice() {
  std::unique_ptr<AudioMixer> mixer(new AudioMixer());
  // The callback may start before `device_` is set: `mix` never reads it.
  mixer->device_ = AudioDevice::open(&renderThunk, mixer.get(), kOutputRate, mixer->diagnostic_);
  if (mixer->device_) mixer->driverName_ = mixer->device_->driverName();
  return mixer;
}

AudioMixer::~AudioMixer() {
  device_.reset();
}

ClipId AudioMixer::addClip(std::vector<float> samples, int sampleRate) {
  if (samples.empty() || sampleRate <= 0) return ClipId::None;
  for (float& s : samples) {
    if (!std::isfinite(s)) s = 0.0f;
  }
  auto clip = std::make_unique<Clip>();
  // Taken before the move below, after which samples can no longer be counted.
  clip->duration = static_cast<double>(samples.size()) / sampleRate;
  clip->samples = std::move(samples);
  clip->rate = sampleRate;
  clips_.push_back(std::move(clip));
  // Ids are the index plus one, which leaves 0 for None.
  return static_cast<ClipId>(clips_.size());
}

ClipId AudioMixer::addSilentClip(std::size_t frames, int sampleRate) {
  if (frames == 0 || sampleRate <= 0) return ClipId::None;
  auto clip = std::make_unique<Clip>();
  clip->duration = static_cast<double>(frames) / sampleRate;
  clip->rate = sampleRate;
  clips_.push_back(std::move(clip));
  return static_cast<ClipId>(clips_.size());
}

double AudioMixer::clipDuration(ClipId clip) const {
  const auto index = static_cast<std::size_t>(clip);
  return index >= 1 && index <= clips_.size() ? clips_[index - 1]->duration : 0.0;
}

// Prefers a free slot, then the first fading one, whose voice has already ended for the game, and
// only then gives up the oldest non-looping voice. Returns -1 when every slot holds a playing
// loop. The caller holds mutex_.
int AudioMixer::pickSlot() const {
  int fading = -1;
  int oldest = -1;
  for (int i = 0; i < kMaxVoices; ++i) {
    const Voice& v = voices_[i];
    if (v.state == VoiceState::Free) return i;
    if (v.state != VoiceState::Playing) {
      if (fading < 0) fading = i;
    } else if (!v.loop && (oldest < 0 || v.startOrder < voices_[oldest].startOrder)) {
      oldest = i;
    }
  }
  return fading >= 0 ? fading : oldest;
}

VoiceId AudioMixer::play(ClipId clip, float volume, bool loop, float pitch, AudioBus bus) {
  const auto clipIndex = static_cast<std::size_t>(clip);
  if (clipIndex < 1 || clipIndex > clips_.size()) return VoiceId::None;
  std::lock_guard lock(mutex_);
  const int slot = pickSlot();
  if (slot < 0) return VoiceId::None;
  Voice& v = voices_[slot];
  // One spare top bit: ids stay positive when stored as int.
  const std::uint32_t generation = (v.generation + 1) & (~0u >> (kIndexBits + 1));
  // The reset clears the previous voice's cursor, elapsed time and rendered flag, and its
  // generation too, which is why that is read first.
  v = Voice{};
  v.clip = clips_[clipIndex - 1].get();
  v.state = VoiceState::Playing;
  // Generation 0 is skipped when the 23-bit count wraps: in slot 0 it would produce the id 0,
  // which is None.
  v.generation = generation == 0 ? 1 : generation;
  v.startOrder = ++startCounter_;
  v.loop = loop;
  v.volume = sanitizeVolume(volume);
  v.pitch = sanitizePitch(pitch);
  // mix() indexes buses_ with this value unchecked, so an out-of-range bus must not get in.
  v.bus = bus < AudioBus::Count ? bus : AudioBus::Effects;
  v.gain = -1.0f;  // first block starts at full gain: clips carry their own attack
  return static_cast<VoiceId>(v.generation << kIndexBits | static_cast<std::uint32_t>(slot));
}

// The caller holds mutex_. Since only Playing voices match, a draining or releasing one can no
// longer be adjusted or stopped through its old id.
AudioMixer::Voice* AudioMixer::find(VoiceId voice) {
  const auto raw = static_cast<std::uint32_t>(voice);
  const std::uint32_t index = raw & kIndexMask;
  if (voice == VoiceId::None || index >= static_cast<std::uint32_t>(kMaxVoices)) return nullptr;
  Voice& v = voices_[index];
  return v.state == VoiceState::Playing && v.generation == raw >> kIndexBits ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::find(VoiceId voice) const {
  return const_cast<AudioMixer*>(this)->find(voice);
}

void AudioMixer::endVoice(Voice& v, VoiceState endState) {
  // Without a renderer nothing would ever free a fading voice.
  v.state = device_ ? endState : VoiceState::Free;
  // The renderer may have reached the clip's end before game time did; nothing is left to drain
  // then, so the slot is freed here.
  if (v.state == VoiceState::Draining && v.rendered) v.state = VoiceState::Free;
}

void AudioMixer::stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(voice)) endVoice(*v, VoiceState::Releasing);
}

void AudioMixer::stopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.state != VoiceState::Free) endVoice(v, VoiceState::Releasing);
  }
}

void AudioMixer::setVolume(VoiceId voice, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(voice)) v->volume = sanitizeVolume(volume);
}

void AudioMixer::setPitch(VoiceId voice, float pitch) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(voice)) v->pitch = sanitizePitch(pitch);
}

bool AudioMixer::isPlaying(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return find(voice) != nullptr;
}

int AudioMixer::playingCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [](const Voice& v) { return v.state == VoiceState::Playing; }));
}

void AudioMixer::setMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float AudioMixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void AudioMixer::setBusVolume(AudioBus bus, float volume) {
  if (bus >= AudioBus::Count) return;
  std::lock_guard lock(mutex_);
  buses_[static_cast<std::size_t>(bus)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float AudioMixer::busVolume(AudioBus bus) const {
  if (bus >= AudioBus::Count) return 0.0f;
  std::lock_guard lock(mutex_);
  return buses_[static_cast<std::size_t>(bus)];
}

void AudioMixer::advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.state != VoiceState::Playing || v.loop) continue;
    // Elapsed counts clip time: a 1 s clip at pitch 2 ends after 0.5 s of game time, and a pitch
    // change affects only the time still to come.
    v.elapsed += seconds * v.pitch;
    if (v.elapsed + kEndSlack >= v.clip->duration) endVoice(v, VoiceState::Draining);
  }
}

void AudioMixer::renderVoice(Voice& v, float* out, int frames, float master) {
  const std::vector<float>& samples = v.clip->samples;
  if (samples.empty()) {  // a silent clip: nothing to render
    v.rendered = true;
    return;
  }
  const double length = static_cast<double>(samples.size());
  // Clip samples per output frame: a 22050 Hz clip at pitch 1 moves 0.5 per frame, so the values
  // in between are interpolated below.
  const double step = static_cast<double>(v.clip->rate) / kOutputRate * v.pitch;
  const float target = v.state == VoiceState::Releasing ? 0.0f : v.volume * master;
  float gain = v.gain < 0.0f ? target : v.gain;
  // Volume changes ramp over the block instead of stepping, which would click.
  const float gainStep = (target - gain) / static_cast<float>(frames);
  for (int i = 0; i < frames; ++i) {
    if (v.cursor >= length) {
      if (!v.loop) {
        v.rendered = true;
        break;
      }
      // Taking the remainder instead of resetting to 0 keeps the overshoot: in a 100-sample loop,
      // cursor 100.5 becomes 0.5. It also copes with a step longer than the clip.
      v.cursor = std::fmod(v.cursor, length);
    }
    const auto i0 = static_cast<std::size_t>(v.cursor);
    const float frac = static_cast<float>(v.cursor - static_cast<double>(i0));
    const float s0 = samples[i0];
    // The last sample blends into the first for a loop, so the seam stays continuous, and into
    // silence for a non-looping clip.
    const float s1 = i0 + 1 < samples.size() ? samples[i0 + 1] : (v.loop ? samples[0] : 0.0f);
    gain += gainStep;
    const float s = (s0 + (s1 - s0) * frac) * gain;
    out[2 * i] += s;
    out[2 * i + 1] += s;
    v.cursor += step;
  }
  v.gain = target;
}

void AudioMixer::mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(frames), 0.0f);
  {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
      if (v.state == VoiceState::Free) continue;
      if (!v.rendered) renderVoice(v, out, frames, master_ * buses_[static_cast<std::size_t>(v.bus)]);
      // A voice still Playing keeps its slot even when fully rendered, because its end is decided
      // by advance() or a stop, not by the renderer.
      const bool finished =
          v.state == VoiceState::Releasing || (v.state == VoiceState::Draining && v.rendered);
      if (finished) v.state = VoiceState::Free;
    }
  }
  // Voices are summed, so two at 0.8 reach 1.6 and are cut to 1. This touches no shared voice
  // state and can run after the lock is released.
  for (std::ptrdiff_t i = 0; i < 2 * static_cast<std::ptrdiff_t>(frames); ++i)
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  mixedFrames_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace tc

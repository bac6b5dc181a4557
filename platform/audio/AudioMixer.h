#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tc {

class AudioDevice;

/// Handle of a clip registered with a mixer. `None` is never a valid clip.
enum class ClipId : std::uint32_t { None = 0 };
/// Handle of one playing instance of a clip. Stale handles (voice ended or slot reused) are harmless:
/// every operation on them does nothing and `isPlaying` answers false. Values fit in 31 bits.
enum class VoiceId : std::uint32_t { None = 0 };
/// The group a voice's loudness is set by, besides its own volume and the master volume.
enum class AudioBus : std::uint8_t { Effects, Music, Count };

/// Mixes mono clips into a stereo stream.
///
/// Timing contract: whether a voice is playing is decided by game-loop time alone. The engine calls
/// `advance(frame seconds)` once per frame; a non-looping voice ends when the clip time it consumed
/// (seconds x pitch) reaches the clip's duration. The device callback only renders samples, so headless
/// runs without a device and windowed runs agree on `isPlaying` frame by frame.
///
/// Threads: every public member except `mix` belongs to the main thread; `mix` is called from the audio
/// device's thread (or by tests). Voice state is shared under a short mutex.
class AudioMixer {
 public:
  static constexpr int kOutputRate = 44100;
  static constexpr int kMaxVoices = 64;

  /// No device at all: for headless runs and tests. Voices still start, advance and end.
  static std::unique_ptr<AudioMixer> createSilent();
  /// Opens the default output device. If that fails, re-initialises SDL audio with the dummy driver; if
  /// even that fails, the mixer is silent. Either fallback is described once in `diagnostic()`.
  static std::unique_ptr<AudioMixer> createWithDevice();

  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  /// Empty when the device opened as asked; otherwise one line saying what was used instead.
  const std::string& diagnostic() const { return diagnostic_; }
  bool hasDevice() const { return device_ != nullptr; }
  /// Name of the SDL audio driver in use, empty without a device.
  const std::string& driverName() const { return driverName_; }

  /// Registers mono samples at `sampleRate` Hz. Non-finite samples become 0. Returns `None` for an empty
  /// clip or a rate that is not positive.
  ClipId addClip(std::vector<float> samples, int sampleRate);
  /// Registers a clip of `frames` samples at `sampleRate` Hz that has no samples: it plays, times
  /// and ends like any clip, and renders as silence (runs without a device never hear it).
  ClipId addSilentClip(std::size_t frames, int sampleRate);
  /// Clip length in seconds at pitch 1; 0 for an unknown clip.
  double clipDuration(ClipId clip) const;

  /// Starts a voice. `volume` >= 0 (1 is the clip as recorded), `pitch` is a playback-speed factor
  /// clamped to [1/64, 16]. When all voices are busy, the oldest non-looping voice is replaced; when
  /// all of them loop, nothing plays and `None` is returned.
  VoiceId play(ClipId clip, float volume = 1.0f, bool loop = false, float pitch = 1.0f,
               AudioBus bus = AudioBus::Effects);
  void stop(VoiceId voice);
  void stopAll();
  void setVolume(VoiceId voice, float volume);
  void setPitch(VoiceId voice, float pitch);
  bool isPlaying(VoiceId voice) const;
  int playingCount() const;

  /// Scales every voice; clamped to [0, 1].
  void setMasterVolume(float volume);
  float masterVolume() const;
  /// Scales every voice of `bus` (playing ones at once); clamped to [0, 1].
  void setBusVolume(AudioBus bus, float volume);
  float busVolume(AudioBus bus) const;

  /// Moves game-loop time on by `seconds` (negative and non-finite values count as 0).
  void advance(double seconds);

  /// Renders `frames` interleaved stereo frames at `kOutputRate` into `out` (overwritten, in [-1, 1]).
  void mix(float* out, int frames);
  /// Frames rendered by `mix` since creation (any thread may read it).
  std::uint64_t mixedFrames() const { return mixedFrames_.load(std::memory_order_relaxed); }

 private:
  struct Clip {
    std::vector<float> samples;
    int rate = 0;
    double duration = 0.0;
  };
  enum class VoiceState : std::uint8_t {
    Free,
    Playing,    // audible and counted as playing
    Draining,   // ended in game time; the renderer may still finish the clip's last samples
    Releasing,  // stopped; the renderer fades it out over one block
  };
  struct Voice {
    const Clip* clip = nullptr;
    VoiceState state = VoiceState::Free;
    std::uint32_t generation = 0;
    std::uint64_t startOrder = 0;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    AudioBus bus = AudioBus::Effects;
    double elapsed = 0.0;   // clip seconds consumed in game time
    double cursor = 0.0;    // render position, in clip samples
    float gain = 0.0f;      // gain applied at the end of the last rendered block
    bool rendered = false;  // renderer has reached the end of a non-looping clip
  };

  AudioMixer() = default;
  Voice* find(VoiceId voice);
  const Voice* find(VoiceId voice) const;
  int pickSlot() const;
  void endVoice(Voice& v, VoiceState endState);
  void renderVoice(Voice& v, float* out, int frames, float master);

  std::vector<std::unique_ptr<Clip>> clips_;  // main thread only; clips never move or go away
  mutable std::mutex mutex_;                  // guards voices_, master_, buses_, startCounter_
  std::array<Voice, kMaxVoices> voices_{};
  float master_ = 1.0f;
  std::array<float, static_cast<std::size_t>(AudioBus::Count)> buses_{1.0f, 1.0f};
  std::uint64_t startCounter_ = 0;
  std::atomic<std::uint64_t> mixedFrames_{0};
  std::string diagnostic_;
  std::string driverName_;
  std::unique_ptr<AudioDevice> device_;  // last member: closed (callback stopped) before the rest goes
};

}  // namespace tc

#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tc {

/// The game's sounds, synthesised at start-up as mono samples in [-1, 1]. Every function is
/// deterministic: the same rate gives the same samples on every run and machine.
class SoundSynth {
 public:
  static constexpr int kDefaultRate = 44100;
  /// Fundamental of `engineHum` at pitch 1, in Hz; a playback pitch p sounds at p times this.
  static constexpr double kEngineHumHz = 60.0;
  /// Highest pitch `engineHum` is made for: band-limited so that it stays clean up to here.
  static constexpr double kEngineMaxPitch = 3.0;

  static std::vector<float> buttonClick(int rate = kDefaultRate);
  /// Short 880 Hz beep for "3", "2", "1".
  static std::vector<float> countdownBeep(int rate = kDefaultRate);
  /// Rising two-tone for "GO!!!".
  static std::vector<float> startSound(int rate = kDefaultRate);
  /// Noise burst with a low thump, decaying over about a second.
  static std::vector<float> crash(int rate = kDefaultRate);
  /// A short hard knock with a metallic scrape: a vehicle hitting a barrier. The game scales its
  /// volume by how hard the hit was.
  static std::vector<float> impact(int rate = kDefaultRate);
  /// Rushing air, low-passed noise, seamless when looped; the game raises it with speed.
  static std::vector<float> wind(int rate = kDefaultRate);
  /// Engine loop (sawtooth and rumble noise), seamless when looped; the game sets its pitch.
  static std::vector<float> engineHum(int rate = kDefaultRate);
  /// Background music: an 8 s chord progression with pad, bass and arpeggio, seamless when looped.
  static std::vector<float> music(int rate = kDefaultRate);
  static std::vector<float> checkpointChime(int rate = kDefaultRate);
  /// Rising run into a held chord for crossing the finish.
  static std::vector<float> finishFanfare(int rate = kDefaultRate);
  /// Short beep for a blinking warning.
  static std::vector<float> warningBeep(int rate = kDefaultRate);

  /// A named entry, for content that refers to synthesised sounds by name.
  struct Sound {
    std::string_view name;
    bool loop;
    std::vector<float> (*make)(int rate);
    double seconds;  ///< the length `make` gives: frames(rate) samples
    /// Samples `make(rate)` returns, known without synthesising them.
    std::size_t frames(int rate) const;
  };
  /// Length of `music`, seconds.
  static double musicSeconds();
  /// Every sound above: "click", "countdown", "start", "crash", "engine", "music", "checkpoint",
  /// "warning", "finish", "impact", "wind".
  static std::span<const Sound> catalogue();
  /// The catalogue entry of that name, or nullptr.
  static const Sound* find(std::string_view name);
};

}  // namespace tc

#pragma once

#include <cstdint>
#include <vector>

/// Building blocks of the start-up sound synthesis. Internal to platform/audio.
namespace tc::synth {

/// Deterministic white noise in [-1, 1): the same seed gives the same stream on every machine.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
  float next();

 private:
  std::uint32_t state_;
};

/// sin(2 pi x) from a table; x in cycles, any finite value.
float sineCycles(double x);

enum class Wave : std::uint8_t {
  Sine,
  Triangle,  // plain shape, not band-limited: its odd harmonics fall as 1/k^2
  Square,    // odd harmonics falling as 1/k, band-limited
  Saw,       // all harmonics falling as 1/k, band-limited
};

/// One waveform value at `phase` cycles, with harmonics kept below `nyquistHarmonics` (the highest
/// harmonic number that stays under half the sample rate).
float waveAt(Wave wave, double phase, int nyquistHarmonics);

/// A tone with an envelope. Times in seconds, frequency in Hz. The envelope rises linearly over
/// `attack`, then holds (decay == 0) or falls as exp(-t / decay), and after `length` fades linearly to
/// silence over `release`. `glide` multiplies the frequency by (1 + glide) over the note's length.
struct Note {
  double start = 0.0;
  double length = 0.1;
  double freq = 440.0;
  float amp = 0.5f;
  Wave wave = Wave::Sine;
  double attack = 0.005;
  double decay = 0.0;
  double release = 0.02;
  double glide = 0.0;
};

/// Adds `note` into `buffer` (mono, `rate` Hz). With `wrap`, samples past the end continue at the start,
/// so a loop built this way joins without a seam; otherwise they are dropped.
void addNote(std::vector<float>& buffer, int rate, const Note& note, bool wrap);

/// Scales the buffer so its largest magnitude is `peak` (silent buffers stay silent).
void normalize(std::vector<float>& buffer, float peak);

/// Number of samples for `seconds` at `rate`, at least 1.
std::size_t sampleCount(double seconds, int rate);

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double midiHz(int note);

}  // namespace tc::synth

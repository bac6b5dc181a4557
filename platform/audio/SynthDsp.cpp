/*
 * Supplies the oscillators, noise and envelopes that the sound generators mix into sample buffers.
 * A note is rendered sample by sample: its envelope sets the level, an accumulated phase picks the
 * waveform value, and the product is added to what the buffer already holds, so notes layer in any
 * order apart from float rounding. Phases are counted in cycles, not radians, throughout. The sine
 * table is shared by all callers and does not change once built.
 */
#include "platform/audio/SynthDsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tc::synth {

namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxHarmonics = 24;

// Built on first use. The extra last entry repeats the start of the cycle, so interpolation can
// read t[i + 1] even at i = 4095.
const std::array<float, kTableSize + 1>& sineTable() {
  static const auto table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i) {
      t[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize));
    }
    return t;
  }();
  return table;
}

}  // namespace

// An xorshift step, which would stay at zero forever from a zero state; the constructor rules that
// seed out. The top 24 bits fit a float exactly: 0 gives -1, and the largest value lands just
// below 1.
float Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

float sineCycles(double x) {
  const double pos = (x - std::floor(x)) * kTableSize;
  // The fraction is never negative, as floor turns -0.25 into 0.75. For a tiny negative x it can
  // round up to 1, giving position 4096; the minimum then keeps the index in the table.
  const auto i = std::min(static_cast<int>(pos), kTableSize - 1);
  const auto frac = static_cast<float>(pos - i);
  const auto& t = sineTable();
  return t[i] + (t[i + 1] - t[i]) * frac;
}

float waveAt(Wave wave, double phase, int nyquistHarmonics) {
  // At least the fundamental is kept, and the cap bounds the work per sample however high the
  // rate.
  const int top = std::clamp(nyquistHarmonics, 1, kMaxHarmonics);
  float sum = 0.0f;
  switch (wave) {
    case Wave::Sine:
      return sineCycles(phase);
    case Wave::Triangle: {
      // Harmonics fall as 1/k^2: aliasing of the plain shape is inaudible at our pitches.
      const double x = phase - std::floor(phase);
      return static_cast<float>(x < 0.25 ? 4.0 * x : x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
    }
    case Wave::Square:
      for (int k = 1; k <= top; k += 2) sum += sineCycles(phase * k) / static_cast<float>(k);
      return sum * 0.9f;  // keeps the band-limited overshoot under 1
    case Wave::Saw:
      for (int k = 1; k <= top; ++k) sum += sineCycles(phase * k) / static_cast<float>(k);
      return sum * 0.55f;
  }
  return 0.0f;
}

void addNote(std::vector<float>& buffer, int rate, const Note& note, bool wrap) {
  if (buffer.empty() || rate <= 0) return;
  const auto size = static_cast<std::int64_t>(buffer.size());
  std::int64_t index = std::llround(note.start * rate);
  // The remainder of a negative start is negative, so the size is added: in a buffer of 100, index
  // -30 becomes 70.
  if (wrap) index = ((index % size) + size) % size;
  const std::size_t count = sampleCount(note.length + note.release, rate);
  const double dt = 1.0 / rate;
  const bool gliding = note.glide != 0.0;
  // Uses the highest frequency the note reaches, which for a downward glide is its start, so no
  // harmonic passes half the rate on the way. The floor of 1 Hz avoids a division by zero.
  const int harmonics =
      static_cast<int>(0.5 * rate / std::max(note.freq * (1.0 + std::max(note.glide, 0.0)), 1.0));
  double phase = 0.0;
  // exp(-(t - attack) / decay), advanced by one factor per sample.
  double decayLevel = 1.0;
  const double decayStep = note.decay > 0.0 ? std::exp(-dt / note.decay) : 1.0;
  for (std::size_t i = 0; i < count; ++i, ++index) {
    if (wrap && index == size) index = 0;
    if (!wrap && index >= size) break;
    const double t = static_cast<double>(i) * dt;
    double env = note.attack > 0.0 && t < note.attack ? t / note.attack : 1.0;
    if (t > note.attack) {
      env *= decayLevel;
      decayLevel *= decayStep;
    }
    // The fade multiplies the decay, which keeps running, so the level does not jump when the
    // release begins.
    if (t > note.length)
      env *= note.release > 0.0 ? std::max(0.0, 1.0 - (t - note.length) / note.release) : 0.0;
    const double freq = gliding ? note.freq * (1.0 + note.glide * std::min(1.0, t / note.length)) : note.freq;
    // Without wrapping, samples before the buffer are skipped while phase and envelope still
    // advance, so the note enters midway.
    if (index >= 0) {
      buffer[static_cast<std::size_t>(index)] +=
          note.amp * static_cast<float>(env) * waveAt(note.wave, phase, harmonics);
    }
    phase += freq * dt;
    // Keeps the phase small so it does not lose precision over long notes. One subtraction is
    // enough while the frequency is below the sample rate.
    if (phase >= 1.0) phase -= 1.0;
  }
}

void normalize(std::vector<float>& buffer, float peak) {
  float top = 0.0f;
  for (float s : buffer) top = std::max(top, std::abs(s));
  // Silence has no peak to scale by, and dividing by it would fill the buffer with invalid values.
  if (top <= 0.0f) return;
  const float scale = peak / top;
  for (float& s : buffer) s *= scale;
}

// Negative times count as zero, which still gives one sample.
std::size_t sampleCount(double seconds, int rate) {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * rate)));
}

// Twelve steps double the frequency: note 60 gives about 261.63 Hz.
double midiHz(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace tc::synth

/*
 * Computes the sound effects and loops sample by sample from oscillators, seeded noise and
 * decaying envelopes. Each maker here sizes a buffer with sampleCount, mixes its layers into it
 * and finishes with normalize, so the amplitudes inside a maker set only the balance between
 * layers and the last call fixes the peak. Makers share no state, and their noise sources are
 * local with constant seeds. The catalogue ties names to makers, and its seconds must match the
 * length a maker allocates, because frames() answers without running the maker.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/SynthDsp.h"

namespace tc {

using synth::Note;
using synth::Wave;

std::vector<float> SoundSynth::buttonClick(int rate) {
  std::vector<float> out(synth::sampleCount(0.03, rate), 0.0f);
  synth::addNote(
      out, rate,
      {.length = 0.025, .freq = 1800.0, .amp = 0.6f, .attack = 0.0005, .decay = 0.006, .release = 0.005},
      false);
  // A few milliseconds of noise give the click its edge.
  synth::Noise noise(0xC11C);
  // sampleCount gives at least 1, so the division by tick below is never by zero. At 44100 Hz the
  // noise covers about 132 of the 1323 samples.
  const std::size_t tick = std::min(out.size(), synth::sampleCount(0.003, rate));
  for (std::size_t i = 0; i < tick; ++i) {
    out[i] += 0.3f * noise.next() * (1.0f - static_cast<float>(i) / static_cast<float>(tick));
  }
  synth::normalize(out, 0.6f);
  return out;
}

std::vector<float> SoundSynth::countdownBeep(int rate) {
  std::vector<float> out(synth::sampleCount(0.2, rate), 0.0f);
  const Note tone{.length = 0.16, .freq = 880.0, .amp = 0.5f, .attack = 0.004, .release = 0.04};
  synth::addNote(out, rate, tone, false);
  // Copying the tone keeps timing and envelope equal, so both partials start and fade together.
  // Length plus release is 0.16 + 0.04 = 0.2 s, exactly the buffer.
  Note overtone = tone;
  overtone.freq = 1760.0;
  overtone.amp = 0.1f;
  synth::addNote(out, rate, overtone, false);
  synth::normalize(out, 0.55f);
  return out;
}

std::vector<float> SoundSynth::startSound(int rate) {
  std::vector<float> out(synth::sampleCount(0.62, rate), 0.0f);
  synth::addNote(out, rate,
                 {.length = 0.11,
                  .freq = 1174.66,
                  .amp = 0.45f,
                  .wave = Wave::Triangle,
                  .attack = 0.004,
                  .release = 0.02},
                 false);
  // Starts at 0.13 s, just as the first tone's release ends (0.11 + 0.02), and is silent by 0.61
  // s, inside the 0.62 s buffer. The glide lifts 1760 Hz to about 1813 Hz.
  synth::addNote(out, rate,
                 {.start = 0.13,
                  .length = 0.4,
                  .freq = 1760.0,
                  .amp = 0.5f,
                  .wave = Wave::Triangle,
                  .attack = 0.004,
                  .decay = 0.6,
                  .release = 0.08,
                  .glide = 0.03},
                 false);
  synth::normalize(out, 0.6f);
  return out;
}

std::vector<float> SoundSynth::crash(int rate) {
  const double seconds = 1.0;
  std::vector<float> out(synth::sampleCount(seconds, rate), 0.0f);
  synth::Noise noise(0xC2A5);
  float low = 0.0f;
  const double dt = 1.0 / rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    // The burst darkens as it dies: the low-pass closes from bright to dull.
    const auto coeff = static_cast<float>(0.6 * std::exp(-t / 0.35) + 0.05);
    // One-pole low-pass: low moves towards the new noise sample by the fraction coeff, which is
    // 0.65 at the start and about 0.27 after 0.35 s.
    low += coeff * (noise.next() - low);
    // A 2 ms rise from zero avoids a step at the start. The decay alone would still leave about 1
    // percent at the end, which is why the tail is needed.
    const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.22);
    const double tail = std::clamp((seconds - t) / 0.05, 0.0, 1.0);  // ends at silence
    out[i] = static_cast<float>(low * env * tail);
  }
  // Must follow the loop, which assigns to out and would overwrite the thump. The glide takes it
  // from 58 Hz down to 40.6 Hz.
  synth::addNote(out, rate,
                 {.length = 0.35,
                  .freq = 58.0,
                  .amp = 0.6f,
                  .attack = 0.002,
                  .decay = 0.15,
                  .release = 0.05,
                  .glide = -0.3},
                 false);
  synth::normalize(out, 0.9f);
  return out;
}

std::vector<float> SoundSynth::impact(int rate) {
  const double seconds = 0.35;
  std::vector<float> out(synth::sampleCount(seconds, rate), 0.0f);
  synth::Noise noise(0x1A9C);
  float low = 0.0f;
  const double dt = 1.0 / rate;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    // The coefficient is fixed, unlike in crash, so the noise keeps its colour while it fades.
    low += 0.35f * (noise.next() - low);
    const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.06);
    const double tail = std::clamp((seconds - t) / 0.03, 0.0, 1.0);
    out[i] = static_cast<float>(low * env * tail);
  }
  // The knock: a falling low thump, and a short ring of the barrier's metal.
  synth::addNote(out, rate,
                 {.length = 0.18,
                  .freq = 90.0,
                  .amp = 0.7f,
                  .attack = 0.001,
                  .decay = 0.08,
                  .release = 0.04,
                  .glide = -0.4},
                 false);
  // Over by 0.25 + 0.05 = 0.3 s, so the ring fits the 0.35 s buffer without being cut.
  synth::addNote(
      out, rate,
      {.length = 0.25, .freq = 1230.0, .amp = 0.12f, .attack = 0.001, .decay = 0.1, .release = 0.05}, false);
  synth::normalize(out, 0.9f);
  return out;
}

std::vector<float> SoundSynth::wind(int rate) {
  std::vector<float> raw(synth::sampleCount(2.0, rate), 0.0f);
  synth::Noise noise(0x3137);
  // The noise is stored first because both filter passes must read the same samples; fresh noise
  // in the second pass would break the seam.
  for (float& x : raw) x = noise.next();
  // Low-passed around the loop twice, so the filter's state where the loop closes is the state
  // it starts with: no click at the seam.
  std::vector<float> out(raw.size(), 0.0f);
  // Two low-passes in series, declared outside the pass loop so their state carries over. The
  // first pass only settles that state, and the second overwrites its output.
  float low = 0.0f, lower = 0.0f;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      low += 0.08f * (raw[i] - low);
      lower += 0.08f * (low - lower);
      out[i] = lower;
    }
  }
  synth::normalize(out, 0.5f);
  return out;
}

std::vector<float> SoundSynth::engineHum(int rate) {
  // A whole number of periods so the loop point falls on the same phase as the start.
  const std::size_t length = synth::sampleCount(0.5, rate);
  // The count must be whole and also even: the lope below runs at half the phase, so 30 cycles
  // give it 15, while an odd count would leave it half a cycle off at the seam.
  const double cycles = 30.0;  // kEngineHumHz over half a second
  // Played up to kEngineMaxPitch times faster: harmonics that would pass the output's Nyquist
  // limit then fold back as whistles falling while the engine revs up.
  const int harmonics = static_cast<int>(0.5 * rate / (kEngineHumHz * kEngineMaxPitch));
  std::vector<float> noise(length);
  synth::Noise source(0xE61E);
  for (float& n : noise) n = source.next();
  // Low-passed rumble, filtered around the loop twice so the filter state also matches at the seam.
  std::vector<float> rumble(length);
  float state = 0.0f;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < length; ++i) {
      state += 0.08f * (noise[i] - state);
      rumble[i] = state;
    }
  }
  std::vector<float> out(length);
  for (std::size_t i = 0; i < length; ++i) {
    // Dividing by the sample count, not the rate, closes the loop exactly even when the length was
    // rounded.
    const double phase = cycles * static_cast<double>(i) / static_cast<double>(length);
    // At 44100 Hz harmonics is 122 (22050 / 180, cut down); at pitch 3 the highest one lies at
    // 21960 Hz, still below 22050.
    const float saw = synth::waveAt(Wave::Saw, phase, harmonics);
    const float lope = synth::sineCycles(phase * 0.5);  // firing of alternate cylinders
    // Swings between 0.2 and 1.0, so the rumble throbs once per cycle but never vanishes or flips
    // sign.
    const float pulse = 0.6f + 0.4f * synth::sineCycles(phase);
    out[i] = 0.55f * saw + 0.25f * lope + 0.9f * rumble[i] * pulse;
  }
  synth::normalize(out, 0.6f);
  return out;
}

std::vector<float> SoundSynth::checkpointChime(int rate) {
  std::vector<float> out(synth::sampleCount(0.7, rate), 0.0f);
  const std::array<double, 3> notes{1046.5, 1318.51, 1567.98};  // C6 E6 G6
  for (std::size_t k = 0; k < notes.size(); ++k) {
    // Notes start at 0, 0.09 and 0.18 s and overlap; the last is silent by 0.63 s, inside the 0.7
    // s buffer.
    const Note tone{.start = 0.09 * static_cast<double>(k),
                    .length = 0.35,
                    .freq = notes[k],
                    .amp = 0.4f,
                    .attack = 0.002,
                    .decay = 0.25,
                    .release = 0.1};
    synth::addNote(out, rate, tone, false);
    Note partial = tone;  // inharmonic partial: bell colour
    partial.freq *= 2.76;
    partial.amp = 0.08f;
    partial.decay = 0.08;
    synth::addNote(out, rate, partial, false);
  }
  synth::normalize(out, 0.6f);
  return out;
}

std::vector<float> SoundSynth::finishFanfare(int rate) {
  std::vector<float> out(synth::sampleCount(1.4, rate), 0.0f);
  // G5 C6 E6, then a held G6 over a C major chord.
  const std::array<double, 3> run{783.99, 1046.5, 1318.51};
  // Each note lasts 0.11 s plus a 0.03 s release at 0.12 s spacing, so neighbours overlap
  // slightly. The last one ends at 0.38 s, where the chord begins.
  for (std::size_t k = 0; k < run.size(); ++k) {
    synth::addNote(out, rate,
                   {.start = 0.12 * static_cast<double>(k),
                    .length = 0.11,
                    .freq = run[k],
                    .amp = 0.4f,
                    .wave = Wave::Square,
                    .attack = 0.003,
                    .release = 0.03},
                   false);
  }
  // Only 1567.98 passes the 1000 Hz test and gets the louder 0.4, so the top note stands out over
  // the two lower ones. The chord is silent by 1.38 s.
  for (double f : {523.25, 659.25, 1567.98}) {
    synth::addNote(out, rate,
                   {.start = 0.38,
                    .length = 0.85,
                    .freq = f,
                    .amp = f > 1000 ? 0.4f : 0.22f,
                    .wave = Wave::Triangle,
                    .attack = 0.01,
                    .decay = 0.9,
                    .release = 0.15},
                   false);
  }
  synth::normalize(out, 0.6f);
  return out;
}

std::vector<float> SoundSynth::warningBeep(int rate) {
  std::vector<float> out(synth::sampleCount(0.13, rate), 0.0f);
  synth::addNote(
      out, rate,
      {.length = 0.1, .freq = 660.0, .amp = 0.35f, .wave = Wave::Square, .attack = 0.003, .release = 0.02},
      false);
  synth::normalize(out, 0.45f);
  return out;
}

// Uses the same sampleCount as the makers, so rounding agrees at any rate.
std::size_t SoundSynth::Sound::frames(int rate) const {
  return synth::sampleCount(seconds, rate);
}

// The table is built on the first call and lives until the program ends, so the span and the
// pointers from find stay valid. A new sound also needs the array size raised.
std::span<const SoundSynth::Sound> SoundSynth::catalogue() {
  static const std::array<Sound, 11> sounds{{
      {"click", false, &buttonClick, 0.03},
      {"countdown", false, &countdownBeep, 0.2},
      {"start", false, &startSound, 0.62},
      {"crash", false, &crash, 1.0},
      {"engine", true, &engineHum, 0.5},
      {"music", true, &music, musicSeconds()},
      {"checkpoint", false, &checkpointChime, 0.7},
      {"warning", false, &warningBeep, 0.13},
      {"finish", false, &finishFanfare, 1.4},
      {"impact", false, &impact, 0.35},
      {"wind", true, &wind, 2.0},
  }};
  return sounds;
}

// Exact, case-sensitive match. The result points into the static table and must not be freed.
const SoundSynth::Sound* SoundSynth::find(std::string_view name) {
  for (const Sound& s : catalogue()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace tc

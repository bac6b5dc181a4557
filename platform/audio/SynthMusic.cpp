// The background music loop of SoundSynth.

#include <array>
#include <cmath>

#include "platform/audio/SoundSynth.h"
#include "platform/audio/SynthDsp.h"

namespace tc {

namespace {

using synth::Note;
using synth::Wave;

constexpr double kBeat = 0.5;  // 120 beats per minute
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 4;

struct Chord {
  std::array<int, 3> pad;  // MIDI notes, voiced close so the pad moves smoothly
  int bass;                // MIDI root
  int fifth;               // MIDI, bass pickup before the next bar
};

// I - vi - IV - V in C major: C, Am, F, G.
constexpr std::array<Chord, kBars> kProgression{{
    {{60, 64, 67}, 48, 55},
    {{60, 64, 69}, 45, 52},
    {{60, 65, 69}, 41, 48},
    {{59, 62, 67}, 43, 50},
}};

/// Chord-tone index per eighth note; the last bar climbs to lead back into the first.
constexpr std::array<int, 8> kArpeggio{0, 1, 2, 3, 2, 1, 2, 1};
constexpr std::array<int, 8> kArpeggioTurn{0, 1, 2, 3, 2, 3, 4, 5};

int arpeggioNote(const Chord& chord, int index) {
  // Indices past the triad climb by octaves: 3 is the root again, 4 the third, 5 the fifth.
  return chord.pad[static_cast<std::size_t>(index % 3)] + 12 + 12 * (index / 3);
}

/// Offbeat hi-hat: a short burst of high-passed noise.
void addHat(std::vector<float>& out, int rate, double start, synth::Noise& noise) {
  const auto first = static_cast<std::size_t>(std::llround(start * rate));
  const std::size_t count = synth::sampleCount(0.04, rate);
  float previous = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float n = noise.next();
    const double t = static_cast<double>(i) / rate;
    out[(first + i) % out.size()] += static_cast<float>(0.05 * std::exp(-t / 0.012)) * (n - previous);
    previous = n;
  }
}

}  // namespace

double SoundSynth::musicSeconds() {
  return kBars * kBar;
}

std::vector<float> SoundSynth::music(int rate) {
  // Every note is written with wrap-around, so tails past the end sound at the start: the loop is
  // one period of a periodic signal and joins without a click.
  std::vector<float> out(synth::sampleCount(musicSeconds(), rate), 0.0f);
  synth::Noise noise(0x5EED);
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = kProgression[static_cast<std::size_t>(bar)];
    const double barStart = bar * kBar;
    for (int note : chord.pad) {
      const Note pad{.start = barStart,
                     .length = kBar,
                     .freq = synth::midiHz(note),
                     .amp = 0.12f,
                     .attack = 0.25,
                     .release = 0.35};
      synth::addNote(out, rate, pad, true);
    }
    const Note bass{.start = barStart,
                    .length = 0.9,
                    .freq = synth::midiHz(chord.bass),
                    .amp = 0.35f,
                    .wave = Wave::Triangle,
                    .attack = 0.01,
                    .decay = 0.6,
                    .release = 0.08};
    synth::addNote(out, rate, bass, true);
    Note second = bass;
    second.start = barStart + 2 * kBeat;
    second.length = 0.4;
    synth::addNote(out, rate, second, true);
    Note pickup = bass;
    pickup.start = barStart + 3.5 * kBeat;
    pickup.length = 0.2;
    pickup.freq = synth::midiHz(chord.fifth);
    synth::addNote(out, rate, pickup, true);

    const auto& pattern = bar == kBars - 1 ? kArpeggioTurn : kArpeggio;
    for (std::size_t step = 0; step < pattern.size(); ++step) {
      const double start = barStart + static_cast<double>(step) * kBeat / 2;
      synth::addNote(out, rate,
                     {.start = start,
                      .length = 0.22,
                      .freq = synth::midiHz(arpeggioNote(chord, pattern[step])),
                      .amp = 0.14f,
                      .wave = Wave::Triangle,
                      .attack = 0.003,
                      .decay = 0.18,
                      .release = 0.05},
                     true);
      if (step % 2 == 1) addHat(out, rate, start, noise);
    }
  }
  synth::normalize(out, 0.6f);
  return out;
}

}  // namespace tc

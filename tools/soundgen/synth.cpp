#include "tools/soundgen/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPeak = 0.85;  // peak level of every clip, of full scale

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A small deterministic noise source (xorshift), uniform in [-1, 1].
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483647.5 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Writes into a clip either clamped to its end (effects) or wrapped around (loops, so that a note
// ringing past the end is heard at the start and the seam cannot be told apart from any other point).
class Canvas {
 public:
  Canvas(std::vector<double>& out, int rate, bool wrap) : out_(out), rate_(rate), wrap_(wrap) {}
  int rate() const { return rate_; }
  double seconds() const { return static_cast<double>(out_.size()) / rate_; }
  std::size_t index(double seconds) const { return static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate_))); }
  // Adds v at frame i (from the start of the clip).
  void add(std::size_t i, double v) {
    if (out_.empty()) return;
    if (wrap_) out_[i % out_.size()] += v;
    else if (i < out_.size()) out_[i] += v;
  }
  // Frames a sound of `length` seconds from `start` covers (all of them in a loop; up to the end otherwise).
  std::size_t span(double start, double length) const {
    std::size_t n = index(length);
    if (!wrap_) n = std::min(n, out_.size() - std::min(out_.size(), index(start)));
    return n;
  }

 private:
  std::vector<double>& out_;
  int rate_;
  bool wrap_;
};

// A linear attack, then an exponential decay with time constant `decay`.
double percussive(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

struct Partial {
  double ratio;  // of the fundamental
  double gain;
  double decayScale = 1.0;  // higher partials die away faster when below 1
};

// A pitched note of a few partials with a percussive envelope, optionally with vibrato and a pitch glide.
struct Note {
  double start = 0.0;
  double length = 0.5;
  double freq = 440.0;
  double gain = 1.0;
  double attack = 0.005;
  double decay = 0.2;
  std::vector<Partial> partials{{1.0, 1.0}};
  double glideTo = 0.0;        // end frequency of a linear glide over the note; 0 for none
  double vibratoHz = 0.0;
  double vibratoDepth = 0.0;   // in fractions of the frequency
  double release = 0.01;       // fade to silence over the last part of the note
};

void addNote(Canvas& c, const Note& n) {
  const std::size_t first = c.index(n.start);
  const std::size_t frames = c.span(n.start, n.length);
  const double dt = 1.0 / c.rate();
  const double nyquist = 0.5 * c.rate();
  std::vector<double> phase(n.partials.size(), 0.0);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) * dt;
    double f = n.freq;
    if (n.glideTo > 0.0) f += (n.glideTo - n.freq) * (t / n.length);
    if (n.vibratoHz > 0.0) f *= 1.0 + n.vibratoDepth * std::sin(kTwoPi * n.vibratoHz * t);
    const double tail = n.length - t;
    const double fade = tail < n.release ? std::max(0.0, tail / n.release) : 1.0;
    double v = 0.0;
    for (std::size_t p = 0; p < n.partials.size(); ++p) {
      const Partial& part = n.partials[p];
      const double pf = f * part.ratio;
      if (pf >= nyquist) continue;
      phase[p] += kTwoPi * pf * dt;
      v += part.gain * std::sin(phase[p]) * percussive(t, n.attack, n.decay * part.decayScale);
    }
    c.add(first + i, n.gain * fade * v);
  }
}

// A simple one-pole filter pair for shaping noise.
class OnePole {
 public:
  OnePole(double cutoffHz, int rate) : a_(std::exp(-kTwoPi * cutoffHz / rate)) {}
  double lowpass(double x) { return y_ = (1.0 - a_) * x + a_ * y_; }
  double highpass(double x) { return x - lowpass(x); }

 private:
  double a_;
  double y_ = 0.0;
};

// A burst of noise between two one-pole filters (high-pass then low-pass), with a percussive envelope.
struct Hiss {
  double start = 0.0;
  double length = 0.1;
  double gain = 1.0;
  double attack = 0.001;
  double decay = 0.03;
  double highHz = 1000.0;
  double lowHz = 8000.0;
  std::uint32_t seed = 1;
};

void addHiss(Canvas& c, const Hiss& h) {
  const std::size_t first = c.index(h.start);
  const std::size_t frames = c.span(h.start, h.length);
  Noise noise(h.seed);
  OnePole hp(h.highHz, c.rate()), lp(std::min(h.lowHz, 0.45 * c.rate()), c.rate());
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / c.rate();
    const double tail = h.length - t;
    const double fade = tail < 0.005 ? std::max(0.0, tail / 0.005) : 1.0;
    c.add(first + i, h.gain * fade * percussive(t, h.attack, h.decay) * lp.lowpass(hp.highpass(noise.next())));
  }
}

// A drum body: a sine whose pitch falls from `from` to `to` exponentially.
void addThump(Canvas& c, double start, double from, double to, double gain, double decay, double length) {
  addNote(c, Note{.start = start, .length = length, .freq = from, .gain = gain, .attack = 0.002, .decay = decay,
                  .partials = {{1.0, 1.0}}, .glideTo = to, .release = 0.02});
}

// ---- the clips ------------------------------------------------------------------------------------

// A short wooden tick with a falling pitch.
void buttonClick(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  addNote(c, Note{.start = 0.0, .length = c.seconds(), .freq = 1500.0, .gain = 1.0, .attack = 0.0015, .decay = 0.012,
                  .partials = {{1.0, 1.0}, {2.7, 0.3, 0.5}}, .glideTo = 900.0, .release = 0.01});
  addHiss(c, Hiss{.start = 0.0, .length = 0.02, .gain = 0.25, .decay = 0.003, .highHz = 2500.0, .lowHz = 9000.0, .seed = 11});
}

// Two bright rising tones, the second one ringing out.
void coin(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  const std::vector<Partial> bright{{1.0, 1.0}, {3.0, 0.25, 0.6}, {5.0, 0.1, 0.4}};
  addNote(c, Note{.start = 0.0, .length = 0.07, .freq = midi(83), .gain = 0.8, .attack = 0.002, .decay = 0.06,
                  .partials = bright, .release = 0.01});
  addNote(c, Note{.start = 0.06, .length = c.seconds() - 0.06, .freq = midi(88), .gain = 0.9, .attack = 0.002,
                  .decay = 0.07, .partials = bright, .release = 0.03});
}

// A snare roll that speeds up and swells over a low drum rumble: the first part of the fanfare.
void drumStart(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  const double length = c.seconds();
  double t = 0.0;
  std::uint32_t seed = 101;
  while (t < length - 0.04) {
    const double progress = t / length;
    const double level = 0.25 + 0.75 * progress * progress;
    addHiss(c, Hiss{.start = t, .length = 0.09, .gain = 0.9 * level, .decay = 0.035, .highHz = 900.0, .lowHz = 7000.0,
                    .seed = seed++});
    addNote(c, Note{.start = t, .length = 0.06, .freq = 190.0, .gain = 0.35 * level, .attack = 0.001, .decay = 0.025,
                    .release = 0.01});
    t += 0.085 - 0.05 * progress;  // the hits come closer together towards the end
  }
  addNote(c, Note{.start = 0.0, .length = length, .freq = 65.0, .gain = 0.35, .attack = length * 0.9, .decay = 1.0,
                  .partials = {{1.0, 1.0}, {1.5, 0.3}}, .vibratoHz = 9.0, .vibratoDepth = 0.02, .release = 0.05});
}

// A bass drum and cymbal crash under a bright major chord: the end of the fanfare.
void drumEnd(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  const double length = c.seconds();
  addThump(c, 0.0, 130.0, 45.0, 0.9, 0.18, 0.6);
  addHiss(c, Hiss{.start = 0.0, .length = length, .gain = 0.45, .attack = 0.002, .decay = 0.35, .highHz = 3000.0,
                  .lowHz = 10000.0, .seed = 202});
  const std::vector<Partial> brass{{1.0, 1.0}, {2.0, 0.5, 0.8}, {3.0, 0.3, 0.6}, {4.0, 0.15, 0.5}};
  for (int note : {72, 76, 79, 84})
    addNote(c, Note{.start = 0.01, .length = length - 0.01, .freq = midi(note), .gain = 0.22, .attack = 0.012,
                    .decay = 0.45, .partials = brass, .vibratoHz = 5.5, .vibratoDepth = 0.004, .release = 0.15});
}

// Four falling horn notes, the last one long and wavering.
void levelFail(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  const std::vector<Partial> horn{{1.0, 1.0}, {2.0, 0.6, 0.8}, {3.0, 0.35, 0.7}, {4.0, 0.2, 0.6}, {5.0, 0.1, 0.5}};
  const int notes[] = {67, 66, 65, 64};
  double t = 0.0;
  for (int i = 0; i < 4; ++i) {
    const bool last = i == 3;
    const double length = last ? c.seconds() - t : 0.3;
    addNote(c, Note{.start = t, .length = length, .freq = midi(notes[i]), .gain = 0.6, .attack = 0.03,
                    .decay = last ? 0.6 : 0.25, .partials = horn, .glideTo = last ? midi(notes[i]) * 0.97 : 0.0,
                    .vibratoHz = last ? 5.0 : 0.0, .vibratoDepth = last ? 0.012 : 0.0, .release = last ? 0.3 : 0.04});
    t += length;
  }
}

// A quick rising bell arpeggio.
void positive(std::vector<double>& out, int rate) {
  Canvas c(out, rate, false);
  const std::vector<Partial> bell{{1.0, 1.0}, {2.0, 0.3, 0.6}, {3.0, 0.12, 0.4}};
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    const double start = 0.07 * i;
    addNote(c, Note{.start = start, .length = c.seconds() - start, .freq = midi(notes[i]), .gain = 0.45, .attack = 0.003,
                    .decay = 0.18, .partials = bell, .release = 0.06});
  }
}

// A cheerful eight-bar tune at 160 beats a minute (12 s): bass, off-beat chords, a mallet melody and light
// percussion. Rendered wrapped, so that it loops without a seam.
void musicLoop(std::vector<double>& out, int rate) {
  Canvas c(out, rate, true);
  constexpr double kBeat = 60.0 / 160.0;
  constexpr double kEighth = kBeat / 2.0;
  constexpr double kBar = 4.0 * kBeat;
  // Chord roots (MIDI) of the eight bars and their triads: C G Am F C G F G.
  const int roots[8] = {48, 43, 45, 41, 48, 43, 41, 43};
  const bool minor[8] = {false, false, true, false, false, false, false, false};
  // The melody in eighth notes, -1 for a rest.
  const int melody[8][8] = {
      {76, -1, 79, -1, 81, 79, 76, -1}, {74, -1, 79, -1, 74, 71, 67, -1},
      {72, -1, 76, -1, 81, -1, 79, 76}, {77, -1, 76, -1, 72, -1, 69, -1},
      {76, 79, 84, -1, 81, 79, 76, -1}, {79, -1, 74, -1, 71, 74, 79, -1},
      {81, -1, 77, -1, 72, -1, 77, 81}, {79, -1, -1, 74, 71, -1, 67, -1},
  };
  const std::vector<Partial> mallet{{1.0, 1.0}, {4.0, 0.25, 0.25}, {10.0, 0.05, 0.1}};
  const std::vector<Partial> bassTone{{1.0, 1.0}, {2.0, 0.35, 0.7}, {3.0, 0.1, 0.5}};
  const std::vector<Partial> keys{{1.0, 1.0}, {2.0, 0.2, 0.5}};
  std::uint32_t seed = 303;
  for (int bar = 0; bar < 8; ++bar) {
    const double b0 = bar * kBar;
    const int root = roots[bar];
    const int third = root + (minor[bar] ? 3 : 4);
    const int fifth = root + 7;
    // Bass: root on beat 1, fifth on beat 3, root again on the last off-beat.
    const std::pair<double, int> bass[] = {{0.0, root}, {2.0 * kBeat, fifth}, {3.5 * kBeat, root}};
    for (auto [at, note] : bass)
      addNote(c, Note{.start = b0 + at, .length = kBeat * 1.5, .freq = midi(note - 12), .gain = 0.5, .attack = 0.006,
                      .decay = 0.3, .partials = bassTone, .release = 0.05});
    // Chords on every off-beat.
    for (int beat = 0; beat < 4; ++beat)
      for (int note : {third + 12, fifth + 12, root + 24})
        addNote(c, Note{.start = b0 + beat * kBeat + kEighth, .length = kEighth * 1.6, .freq = midi(note), .gain = 0.09,
                        .attack = 0.004, .decay = 0.08, .partials = keys, .release = 0.03});
    // Melody.
    for (int step = 0; step < 8; ++step) {
      if (melody[bar][step] < 0) continue;
      addNote(c, Note{.start = b0 + step * kEighth, .length = kEighth * 3.0, .freq = midi(melody[bar][step]), .gain = 0.32,
                      .attack = 0.003, .decay = 0.2, .partials = mallet, .release = 0.05});
    }
    // Percussion: a soft kick on 1 and 3, a snap on 2 and 4, a shaker on every eighth.
    for (int beat = 0; beat < 4; ++beat) {
      const double at = b0 + beat * kBeat;
      if (beat % 2 == 0) addThump(c, at, 110.0, 50.0, 0.45, 0.07, 0.2);
      else
        addHiss(c, Hiss{.start = at, .length = 0.12, .gain = 0.22, .decay = 0.04, .highHz = 1200.0, .lowHz = 6000.0,
                        .seed = seed++});
      for (int half = 0; half < 2; ++half)
        addHiss(c, Hiss{.start = at + half * kEighth, .length = 0.06, .gain = half ? 0.1 : 0.06, .attack = 0.004,
                        .decay = 0.015, .highHz = 5000.0, .lowHz = 10000.0, .seed = seed++});
    }
  }
}

}  // namespace

const std::vector<ClipRecipe>& recipes() {
  static const std::vector<ClipRecipe> all{
      {"button_click.wav", 0.08, false, "a short wooden tick with a falling pitch", &buttonClick},
      {"coin.wav", 0.25, false, "two bright rising tones, the second ringing out", &coin},
      {"drum_start.wav", 1.5, false, "a snare roll speeding up and swelling over a low rumble", &drumStart},
      {"drum_end.wav", 1.2, false, "a bass drum and cymbal crash under a bright major chord", &drumEnd},
      {"level_fail.wav", 1.6, false, "four falling horn notes, the last one long and wavering", &levelFail},
      {"positive.wav", 0.6, false, "a quick rising bell arpeggio", &positive},
      {"music_loop.wav", 12.0, true, "an eight-bar tune at 160 beats a minute: bass, chords, mallets, percussion",
       &musicLoop},
  };
  return all;
}

std::size_t frameCount(const ClipRecipe& recipe, int rate) {
  return static_cast<std::size_t>(std::llround(recipe.seconds * rate));
}

std::vector<std::int16_t> renderClip(const ClipRecipe& recipe, int rate) {
  std::vector<double> buffer(frameCount(recipe, rate), 0.0);
  if (recipe.render) recipe.render(buffer, rate);
  if (!recipe.loop) {
    // An effect ends in silence, whatever its last sounds were doing, so it never ends in a click.
    const std::size_t fade = std::min(buffer.size(), static_cast<std::size_t>(rate / 100));
    for (std::size_t i = 0; i < fade; ++i) buffer[buffer.size() - 1 - i] *= static_cast<double>(i) / fade;
  }
  double peak = 0.0;
  for (double v : buffer) peak = std::max(peak, std::abs(v));
  const double scale = peak > 0.0 ? kPeak / peak : 0.0;
  std::vector<std::int16_t> samples(buffer.size());
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const double v = std::clamp(buffer[i] * scale, -1.0, 1.0) * 32767.0;
    samples[i] = static_cast<std::int16_t>(std::lround(v));
  }
  return samples;
}

}  // namespace soundgen

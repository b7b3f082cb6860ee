#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound_gen {

namespace {

constexpr int kRate = 44100;
constexpr int kMusicRate = 22050;
using Kind = Biquad::Kind;

// Noise to read by sample index inside event voices.
Buffer noiseTable(size_t n, Rng& rng, Biquad filter) {
  Buffer b = noise(n, rng);
  filterLooped(b, filter);
  return b;
}

float at(const Buffer& table, size_t offset, double t, int rate) {
  return table[(offset + static_cast<size_t>(t * rate)) % table.size()];
}

// One exhaust pulse: a low thump from the pipe, a bark and a crack above it, and a hiss of gas,
// all starting at once on a steep front.
struct Resonance {
  double hz, tau, amp;
};
struct PulseShape {
  Resonance thump, bark, crack;
  double hissTau, hiss, attack;
  double length() const { return thump.tau * 7; }
};

double pulse(double t, const PulseShape& s, const Buffer& hiss, size_t offset) {
  const double rise = 1 - std::exp(-t / s.attack);
  double v = s.hiss * std::exp(-t / s.hissTau) * at(hiss, offset, t, kRate);
  for (const Resonance& r : {s.thump, s.bark, s.crack})
    v += r.amp * std::exp(-t / r.tau) * std::sin(kTau * r.hz * t + 0.5);
  return rise * v;
}

// A twin at a steady speed: `cycleHz` engine cycles a second, two pulses a cycle, the second at
// `split` of the cycle (a touch off the middle gives the uneven beat of a twin).
void addFiring(Buffer& b, double seconds, double cycleHz, double split, const PulseShape& shape, double jitter,
               Rng& rng, const Buffer& hiss) {
  const int cycles = static_cast<int>(std::lround(seconds * cycleHz));
  for (int c = 0; c < cycles; ++c) {
    for (int k = 0; k < 2; ++k) {
      const double when = (c + (k ? split : 0.0)) / cycleHz + rng.bipolar() * jitter;
      const double amp = (k ? 0.85 : 1.0) * (1 + 0.1 * rng.bipolar());
      const size_t offset = static_cast<size_t>(rng.uniform() * hiss.size());
      PulseShape s = shape;
      s.thump.hz *= 1 + 0.03 * rng.bipolar();
      s.bark.hz *= 1 + 0.04 * rng.bipolar();
      addEvent(b, kRate, when, s.length(), true, [=, &hiss](double t) { return amp * pulse(t, s, hiss, offset); });
    }
  }
}

const PulseShape kIdlePulse{{110, 0.007, 1}, {420, 0.005, 1.0}, {1100, 0.002, 0.8}, 0.0025, 0.5, 0.0003};

Sound engineIdle() {
  Rng rng(0x1D1E);
  const double seconds = 1.0;
  Buffer b = silence(seconds, kRate);
  const Buffer hiss = noiseTable(8192, rng, Biquad(Kind::LowPass, 1800, 0.7, kRate));
  addFiring(b, seconds, 25, 0.46, kIdlePulse, 0.0004, rng, hiss);
  // Crankcase hum and a faint valve-train rattle, both whole cycles of the loop.
  Buffer rattle = noise(b.size(), rng);
  filterLooped(rattle, Biquad(Kind::BandPass, 2200, 1.2, kRate));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double s50 = std::sin(kTau / 2 * 50 * t);
    b[i] += static_cast<float>(0.06 * std::sin(kTau * 25 * t + 0.4) + 0.1 * std::sin(kTau * 50 * t + 0.3) +
                               0.04 * std::sin(kTau * 100 * t) + 0.05 * rattle[i] * (0.5 + 0.5 * s50 * s50));
  }
  removeDc(b);
  filterLooped(b, Biquad(Kind::HighPass, 20, 0.707, kRate));
  filterLooped(b, Biquad(Kind::LowPass, 3500, 0.707, kRate));
  softClip(b, 1.2);
  removeDc(b);
  startAtQuietCrossing(b, kRate, seconds);
  normalizePeak(b, 0.8);
  return {"engine_idle.wav", kRate, true, "twin idle, 50 firings a second with an uneven beat, 1 s loop", b};
}

// The engine loops of one kind of bike. The idle loop is the engine at a standstill; the game
// plays it faster (up to twice) as the revs rise while the high loop, recorded at three times the
// idle's cycle rate, fades in from pitch 0 to 1. So the two sound the same note at the point where
// they mix half and half.
struct EngineCharacter {
  const char* kind;
  uint64_t seed;
  int cycleHz;  // engine cycles a second at idle (one cycle is two turns of the crank)
  struct Firing {
    double at, amp;  // where in the cycle, how strong
  };
  std::vector<Firing> firings;
  PulseShape pulse;       // one exhaust pulse at idle
  double jitter;          // timing scatter of the pulses, seconds
  double scatter;         // level scatter from pulse to pulse
  double hissCut;         // low-pass of the exhaust gas hiss, Hz
  double clatter;         // valve-train and chain noise, level
  double clatterHz;       // its band
  double whine;           // cam-chain or gear whine, level
  double lowPass;         // the last tone control, Hz
  double drive;           // how hard the sum is clipped
  const char* character;  // for the listing
};

Sound engineLoop(const EngineCharacter& c, bool high) {
  Rng rng(c.seed + (high ? 0x4167 : 0));
  const double seconds = 1.0;
  const int cycleHz = high ? c.cycleHz * 3 : c.cycleHz;
  PulseShape shape = c.pulse;
  if (high) {
    // Quicker pulses ring shorter and brighter; the gas comes out faster.
    for (Resonance* r : {&shape.thump, &shape.bark, &shape.crack}) r->hz *= 1.35, r->tau *= 0.55;
    shape.hissTau *= 0.6;
    shape.hiss *= 1.2;
  }
  Buffer b = silence(seconds, kRate);
  const Buffer hiss = noiseTable(8192, rng, Biquad(Kind::LowPass, high ? c.hissCut * 1.8 : c.hissCut, 0.7, kRate));
  const double jitter = high ? c.jitter * 0.4 : c.jitter;
  for (int cycle = 0; cycle < cycleHz; ++cycle) {
    for (const EngineCharacter::Firing& f : c.firings) {
      const double when = (cycle + f.at) / cycleHz + rng.bipolar() * jitter;
      const double amp = f.amp * (1 + c.scatter * rng.bipolar());
      const size_t offset = static_cast<size_t>(rng.uniform() * hiss.size());
      PulseShape p = shape;
      p.thump.hz *= 1 + 0.03 * rng.bipolar();
      p.bark.hz *= 1 + 0.04 * rng.bipolar();
      addEvent(b, kRate, when, p.length(), true, [=, &hiss](double t) { return amp * pulse(t, p, hiss, offset); });
    }
  }
  // The crankcase hums at the firing rate; clatter and whine ride on top. Every rate is a whole
  // number of cycles a second, so the loop has no seam.
  const double firingHz = static_cast<double>(cycleHz) * static_cast<double>(c.firings.size());
  Buffer clatter = noise(b.size(), rng);
  filterLooped(clatter, Biquad(Kind::BandPass, high ? c.clatterHz * 1.3 : c.clatterHz, 1.2, kRate));
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double beat = std::sin(kTau / 2 * cycleHz * t);
    b[i] +=
        static_cast<float>(0.06 * std::sin(kTau * cycleHz * t + 0.4) + 0.1 * std::sin(kTau * firingHz * t + 0.3) +
                           0.04 * std::sin(kTau * 2 * firingHz * t) +
                           c.whine * (std::sin(kTau * 11 * firingHz * t) + 0.5 * std::sin(kTau * 17 * firingHz * t)) +
                           c.clatter * clatter[i] * (0.5 + 0.5 * beat * beat));
  }
  removeDc(b);
  filterLooped(b, Biquad(Kind::HighPass, 20, 0.707, kRate));
  filterLooped(b, Biquad(Kind::LowPass, high ? c.lowPass * 1.6 : c.lowPass, 0.707, kRate));
  softClip(b, high ? c.drive * 1.25 : c.drive);
  removeDc(b);
  startAtQuietCrossing(b, kRate, seconds);
  normalizePeak(b, 0.8);
  const std::string file = std::string(high ? "engine_high_" : "engine_idle_") + c.kind + ".wav";
  const std::string what = std::string(c.character) + (high ? " at high revs, " : " at idle, ") +
                           std::to_string(static_cast<int>(firingHz)) + " firings a second, 1 s loop";
  return {file, kRate, true, what, b};
}

// A big single: one heavy, uneven thump every cycle and a busy top end.
const EngineCharacter kSingle{
    "single", 0x51A6, 16,   {{0, 1}},    {{75, 0.016, 1.2}, {300, 0.007, 0.9}, {950, 0.0025, 0.6}, 0.004, 0.55, 0.0004},
    0.0012,   0.22,   1500, 0.09,        2600,
    0,        3000,   1.4,  "big single"};
// A V-twin: two pulses a cycle, the second early, for the loping beat.
const EngineCharacter kTwin{"twin",
                            0x7317,
                            15,
                            {{0, 1}, {0.4375, 0.85}},
                            {{105, 0.008, 1}, {400, 0.005, 1.0}, {1050, 0.002, 0.8}, 0.0025, 0.5, 0.0003},
                            0.0005,
                            0.1,
                            1800,
                            0.05,
                            2200,
                            0,
                            3500,
                            1.2,
                            "V-twin"};
// An inline four: four even pulses a cycle, light and smooth, with a cam-chain whine.
const EngineCharacter kFour{"four",
                            0xF0A4,
                            20,
                            {{0, 1}, {0.25, 0.97}, {0.5, 1}, {0.75, 0.97}},
                            {{180, 0.0045, 0.8}, {620, 0.003, 1.0}, {1700, 0.0012, 0.7}, 0.0015, 0.45, 0.0002},
                            0.00008,
                            0.04,
                            3200,
                            0.035,
                            3400,
                            0.012,
                            6000,
                            1.1,
                            "inline four"};

Sound engineStart() {
  Rng rng(0x57A7);
  const double seconds = 1.2, catchAt = 0.6;
  Buffer b = silence(seconds, kRate);
  const Buffer hiss = noiseTable(8192, rng, Biquad(Kind::LowPass, 1800, 0.7, kRate));
  const Buffer chuff = noiseTable(8192, rng, Biquad(Kind::LowPass, 900, 0.7, kRate));
  // The starter solenoid.
  addEvent(b, kRate, 0, 0.03, false, [](double t) {
    return 0.5 * pluck(t, 0.0003, 0.004) * std::sin(kTau * 1400 * t) +
           0.3 * pluck(t, 0.0002, 0.002) * std::sin(kTau * 3300 * t);
  });
  // Compression strokes come quicker as the starter spins up; each one drags its whine down.
  std::vector<double> strokes;
  for (double t = 0.09; t < catchAt; t += 1 / (4.5 + 2.0 * std::min(1.0, (t - 0.04) / 0.4))) strokes.push_back(t);
  for (double s : strokes) {
    const size_t offset = static_cast<size_t>(rng.uniform() * chuff.size());
    addEvent(b, kRate, s, 0.25, false, [&, offset](double t) {
      return 0.45 * pluck(t, 0.004, 0.05) * std::sin(kTau * 65 * t) +
             0.4 * std::exp(-t / 0.02) * at(chuff, offset, t, kRate);
    });
  }
  Buffer whine = silence(seconds, kRate);
  double phase = 0;
  for (size_t i = 0; i < whine.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (t < 0.04 || t > 0.72) continue;
    double drag = 0;
    for (double s : strokes) drag += std::exp(-std::pow((t - s - 0.02) / 0.03, 2));
    const double spin = std::min(1.0, (t - 0.04) / 0.35);
    // Freed of the load when the engine catches, the starter runs up before it disengages.
    const double freed = t > catchAt ? (t - catchAt) * 2.5 : 0;
    const double hz = (170 + 90 * spin) * (1 - 0.12 * drag) * (1 + freed);
    phase += hz / kRate;
    double tone = 0;
    for (int h = 1; h <= 6; ++h) tone += std::sin(kTau * h * phase) / std::pow(h, 1.3);
    const double env = std::min(1.0, (t - 0.04) / 0.025) * (t > 0.62 ? std::max(0.0, 1 - (t - 0.62) / 0.1) : 1.0);
    whine[i] = static_cast<float>(0.22 * tone * env);
  }
  filterOnce(whine, Biquad(Kind::LowPass, 2500, 0.707, kRate));
  for (size_t i = 0; i < b.size(); ++i) b[i] += whine[i];
  // The catch: firing starts slow, runs up in a blip and settles to idle.
  double cycles = 0;
  int fired = 0;
  for (size_t i = static_cast<size_t>(catchAt * kRate); i < b.size(); ++i) {
    const double u = static_cast<double>(i) / kRate - catchAt;
    const double hz = 50 + 30 * std::exp(-std::pow((u - 0.18) / 0.08, 2)) - 32 * std::exp(-u / 0.05);
    const double before = cycles;
    cycles += hz / kRate;
    if (std::floor(cycles) == std::floor(before)) continue;
    PulseShape s = kIdlePulse;
    s.thump.hz *= std::pow(hz / 50, 0.3);
    s.bark.hz *= std::pow(hz / 50, 0.3);
    const double amp = (fired < 2 ? 1.25 : 1.0) * (1 + 0.08 * rng.bipolar()) * (fired % 2 ? 0.85 : 1.0);
    const size_t offset = static_cast<size_t>(rng.uniform() * hiss.size());
    addEvent(b, kRate, catchAt + u, s.length(), false,
             [=, &hiss](double t) { return amp * pulse(t, s, hiss, offset); });
    ++fired;
  }
  removeDc(b);
  filterOnce(b, Biquad(Kind::HighPass, 20, 0.707, kRate));
  filterOnce(b, Biquad(Kind::LowPass, 4000, 0.707, kRate));
  softClip(b, 1.3);
  removeDc(b);
  fadeOut(b, kRate, 0.08);
  normalizePeak(b, 0.85);
  return {"engine_start.wav", kRate, false, "solenoid, starter whirr with compression strokes, catch and rev blip", b};
}

Sound gearChange() {
  Rng rng(0x6EA2);
  Buffer b = silence(0.15, kRate);
  const Buffer grit = noiseTable(4096, rng, Biquad(Kind::BandPass, 1600, 1.0, kRate));
  auto thump = [](double t, double tau) {
    const double phase = 80 * t + 40 * 0.02 * (1 - std::exp(-t / 0.02));  // 120 Hz falling to 80 Hz
    return pluck(t, 0.0008, tau) * std::sin(kTau * phase);
  };
  auto metal = [](double t) {
    return 0.35 * pluck(t, 0.0002, 0.010) * std::sin(kTau * 1850 * t) +
           0.22 * pluck(t, 0.0002, 0.007) * std::sin(kTau * 2730 * t + 1) +
           0.12 * pluck(t, 0.0002, 0.005) * std::sin(kTau * 4120 * t + 2);
  };
  addEvent(b, kRate, 0, 0.15, false,
           [&](double t) { return thump(t, 0.025) + 0.3 * pluck(t, 0.0005, 0.006) * at(grit, 0, t, kRate); });
  addEvent(b, kRate, 0.002, 0.15, false, metal);
  // The dogs engaging, a moment after the lever.
  addEvent(b, kRate, 0.05, 0.1, false, [&](double t) { return 0.45 * metal(t) + 0.3 * thump(t, 0.015); });
  fadeOut(b, kRate, 0.02);
  normalizePeak(b, 0.75);
  return {"gear_change.wav", kRate, false, "gearbox clunk: falling thump, metallic ring, second clack", b};
}

// Played once when a tyre starts to slide: the squeal catches, holds with a wobble and dies away
// as the slide scrubs off speed.
Sound skid() {
  Rng rng(0x5C1D);
  const double seconds = 1.8;
  Buffer b = silence(seconds, kRate);
  Buffer scrub = noise(b.size(), rng), rumble = noise(b.size(), rng);
  filterOnce(scrub, Biquad(Kind::BandPass, 2400, 0.8, kRate));
  filterOnce(rumble, Biquad(Kind::LowPass, 400, 0.707, kRate));
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The note sags as the tyre slows, and wobbles with the load on it.
    const double hz =
        (1150 - 120 * t / seconds) * (1 + 0.035 * std::sin(kTau * 6 * t) + 0.016 * std::sin(kTau * 13 * t));
    phase += hz / kRate;
    const double tone =
        std::sin(kTau * phase) + 0.3 * std::sin(2 * kTau * phase + 0.5) + 0.12 * std::sin(3 * kTau * phase + 1.2);
    const double am =
        (0.7 + 0.2 * std::sin(kTau * 4 * t) + 0.1 * std::sin(kTau * t + 0.7)) * (1 + 0.15 * std::sin(kTau * 55 * t));
    const double env = std::min(1.0, t / 0.04) * (t > 1.0 ? std::exp(-(t - 1.0) / 0.25) : 1.0);
    b[i] = static_cast<float>(env * (0.45 * tone * am + 0.3 * scrub[i] + 0.35 * rumble[i]));
  }
  filterOnce(b, Biquad(Kind::HighPass, 40, 0.707, kRate));
  softClip(b, 1.3);
  removeDc(b);
  fadeOut(b, kRate, 0.1);
  normalizePeak(b, 0.7);
  return {"skid.wav", kRate, false, "tyre squeal near 1.1 kHz: catches, wobbles, sags and dies away, 1.8 s", b};
}

Sound click() {
  Rng rng(0xC11C);
  Buffer b = silence(0.04, kRate);
  const Buffer tick = noiseTable(2048, rng, Biquad(Kind::HighPass, 3000, 0.707, kRate));
  addEvent(b, kRate, 0, 0.04, false, [&](double t) {
    return 0.9 * pluck(t, 0.0002, 0.0035) * std::sin(kTau * 2400 * t) +
           0.35 * pluck(t, 0.0001, 0.0015) * std::sin(kTau * 5200 * t) +
           0.2 * pluck(t, 0.0002, 0.001) * at(tick, 0, t, kRate);
  });
  fadeOut(b, kRate, 0.012);
  normalizePeak(b, 0.5);
  return {"click.wav", kRate, false, "soft UI tick at 2.4 kHz", b};
}

Sound keyPickup() {
  Buffer b = silence(0.4, kRate);
  auto bell = [](double hz, double tau) {
    return [=](double t) {
      return pluck(t, 0.002, tau) * std::sin(kTau * hz * t) +
             0.35 * pluck(t, 0.002, tau * 0.45) * std::sin(kTau * 2 * hz * t + 0.3) +
             0.12 * pluck(t, 0.001, tau * 0.25) * std::sin(kTau * 3 * hz * t + 0.7) +
             0.06 * pluck(t, 0.001, tau * 0.15) * std::sin(kTau * 4.2 * hz * t);
    };
  };
  const auto low = bell(midiHz(88), 0.18), high = bell(midiHz(95), 0.25);  // E6, then B6
  addEvent(b, kRate, 0, 0.4, false, [&](double t) { return 0.8 * low(t); });
  addEvent(b, kRate, 0.09, 0.31, false, high);
  fadeOut(b, kRate, 0.06);
  normalizePeak(b, 0.7);
  return {"key_pickup.wav", kRate, false, "two-note chime, E6 then B6", b};
}

Sound splash() {
  Rng rng(0x5A1A);
  Buffer b = silence(1.0, kRate);
  const Buffer body = noiseTable(kRate, rng, Biquad(Kind::LowPass, 2500, 0.707, kRate));
  Buffer spray = noise(b.size(), rng);
  filterOnce(spray, Biquad(Kind::HighPass, 1500, 0.707, kRate));
  filterOnce(spray, Biquad(Kind::LowPass, 6000, 0.707, kRate));
  addEvent(b, kRate, 0, 1.0, false, [&](double t) {
    return pluck(t, 0.003, 0.06) * at(body, 0, t, kRate) + 0.5 * pluck(t, 0.002, 0.05) * std::sin(kTau * 60 * t);
  });
  for (size_t i = 0; i < b.size(); ++i)
    b[i] += static_cast<float>(0.45 * pluck(i / double(kRate) - 0.01, 0.06, 0.25) * spray[i]);
  // Bubbles: short rising whistles, thinning out as the water settles.
  for (int k = 0; k < 45; ++k) {
    const double when = 0.03 + 0.75 * std::pow(rng.uniform(), 1.7);
    const double hz = 450 * std::pow(1700.0 / 450, rng.uniform());
    const double tau = rng.uniform(0.008, 0.025);
    const double amp = rng.uniform(0.12, 0.3) * (1 - when);
    addEvent(b, kRate, when, tau * 6, false,
             [=](double t) { return amp * pluck(t, 0.001, tau) * std::sin(kTau * (hz * t + hz * 2.5 * t * t)); });
  }
  filterOnce(b, Biquad(Kind::HighPass, 30, 0.707, kRate));
  fadeOut(b, kRate, 0.15);
  normalizePeak(b, 0.8);
  return {"splash.wav", kRate, false, "water impact, spray and bubbles, 1 s", b};
}

// ---- menu music --------------------------------------------------------------------------------

struct Note {
  double beat, beats;
  int midi;
};

Sound menuMusic() {
  Rng rng(0x3E7A);
  constexpr double kBeat = 60.0 / 80;  // 80 beats a minute, four bars of four
  const double seconds = 16 * kBeat;
  const int r = kMusicRate;
  Buffer b = silence(seconds, r);

  // Cmaj7, Am7, Fmaj7, G: one chord a bar, soft pads that swell in and ring into the next bar.
  const int chords[4][4] = {{48, 55, 59, 64}, {45, 52, 55, 60}, {41, 48, 52, 57}, {43, 50, 55, 59}};
  const int roots[4] = {36, 33, 29, 31};
  for (int bar = 0; bar < 4; ++bar) {
    for (int note : chords[bar]) {
      const double hz = midiHz(note);
      addEvent(b, r, bar * 4 * kBeat, 5.5, true, [=](double t) {
        const double held = 4 * kBeat;
        const double env = std::min(1.0, t / 0.6) * (t > held ? std::exp(-(t - held) / 0.45) : 1.0);
        const double tone =
            (std::sin(kTau * hz * t) + std::sin(kTau * hz * 1.0012 * t + 1) + std::sin(kTau * hz * 0.9988 * t + 2)) /
                3 +
            0.15 * std::sin(2 * kTau * hz * t);
        return 0.075 * env * tone;
      });
    }
    // Bass: the root on one, again on the and of two, the fifth on the and of three.
    const Note bass[] = {{0, 2, roots[bar]}, {2.5, 1, roots[bar]}, {3.5, 0.5, roots[bar] + 7}};
    for (const Note& n : bass) {
      const double hz = midiHz(n.midi), dur = n.beats * kBeat;
      addEvent(b, r, (bar * 4 + n.beat) * kBeat, dur + 0.5, true, [=](double t) {
        const double env = pluck(t, 0.01, 0.6) * (t > dur ? std::exp(-(t - dur) / 0.08) : 1.0);
        return 0.24 * env *
               (std::sin(kTau * hz * t) + 0.45 * std::sin(2 * kTau * hz * t) + 0.15 * std::sin(3 * kTau * hz * t));
      });
    }
  }

  // The tune, on a soft mallet voice with a quiet echo a dotted eighth later.
  const Note tune[] = {{0, 1.5, 76},    {1.5, 0.5, 79}, {2, 1, 81},      {3, 1, 79},   {4, 1.5, 76},   {5.5, 0.5, 74},
                       {6, 1, 72},      {7, 1, 76},     {8, 1, 72},      {9, 0.5, 74}, {9.5, 0.5, 76}, {10, 1.5, 81},
                       {11.5, 0.5, 79}, {12, 1.5, 74},  {13.5, 0.5, 76}, {14, 1, 74},  {15, 1, 71}};
  for (const Note& n : tune) {
    const double hz = midiHz(n.midi), dur = n.beats * kBeat;
    const double velocity = 1 + 0.08 * rng.bipolar();
    auto mallet = [=](double t) {
      const double env = pluck(t, 0.008, 0.7) * (t > dur ? std::exp(-(t - dur) / 0.15) : 1.0);
      return velocity * env *
             (std::sin(kTau * hz * t) + 0.25 * std::exp(-t / 0.25) * std::sin(2 * kTau * hz * t) +
              0.08 * std::exp(-t / 0.1) * std::sin(3 * kTau * hz * t));
    };
    addEvent(b, r, n.beat * kBeat, dur + 1, true, [=](double t) { return 0.26 * mallet(t); });
    addEvent(b, r, n.beat * kBeat + 0.75 * kBeat, dur + 1, true, [=](double t) { return 0.065 * mallet(t); });
  }

  // Drums: a soft kick on one and three, brushes on two and four, a shaker on the eighths.
  const Buffer brush = noiseTable(r / 2, rng, Biquad(Kind::BandPass, 2000, 0.7, r));
  const Buffer shaker = noiseTable(r / 2, rng, Biquad(Kind::HighPass, 6000, 0.707, r));
  for (int beat = 0; beat < 16; ++beat) {
    const double when = beat * kBeat;
    if (beat % 2 == 0) {
      const double amp = beat % 4 == 0 ? 0.5 : 0.38;
      addEvent(b, r, when, 0.6, true, [=](double t) {
        const double phase = 48 * t + 70 * 0.025 * (1 - std::exp(-t / 0.025));
        return amp * pluck(t, 0.002, 0.16) * std::sin(kTau * phase);
      });
    } else {
      const size_t offset = static_cast<size_t>(rng.uniform() * brush.size());
      addEvent(b, r, when, 0.4, true, [=, &brush](double t) {
        return 0.13 * (pluck(t, 0.004, 0.07) * at(brush, offset, t, r) +
                       0.4 * pluck(t, 0.002, 0.04) * std::sin(kTau * 185 * t));
      });
    }
    for (int half = 0; half < 2; ++half) {
      const double amp = (half ? 0.05 : 0.03) * (1 + 0.15 * rng.bipolar());
      const double t0 = when + half * kBeat / 2 + 0.004 * rng.bipolar();
      const size_t offset = static_cast<size_t>(rng.uniform() * shaker.size());
      addEvent(b, r, t0, 0.12, true,
               [=, &shaker](double t) { return amp * pluck(t, 0.006, 0.022) * at(shaker, offset, t, r); });
    }
  }

  reverbLooped(b, r, 0.25, 0.78);
  filterLooped(b, Biquad(Kind::LowPass, 7000, 0.707, r));
  filterLooped(b, Biquad(Kind::HighPass, 30, 0.707, r));
  softClip(b, 1.1);
  removeDc(b);
  // Only a little way in, so that the loop still starts on the downbeat.
  startAtQuietCrossing(b, r, 0.02);
  normalizePeak(b, 0.7);
  return {"menu_music.wav", r, true, "Cmaj7-Am7-Fmaj7-G at 80 bpm: pads, bass, mallet tune, soft drums, 12 s loop", b};
}

}  // namespace

std::vector<Sound> makeAllSounds() {
  return {engineIdle(),
          engineLoop(kSingle, false),
          engineLoop(kSingle, true),
          engineLoop(kTwin, false),
          engineLoop(kTwin, true),
          engineLoop(kFour, false),
          engineLoop(kFour, true),
          engineStart(),
          gearChange(),
          skid(),
          click(),
          keyPickup(),
          splash(),
          menuMusic()};
}

}  // namespace sound_gen

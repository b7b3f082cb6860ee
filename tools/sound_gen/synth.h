#pragma once
// Building blocks for the sound generator: a seeded random source, filters, loop-safe filtering
// and event placement, level shaping and a 16-bit WAV writer.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sound_gen {

using Buffer = std::vector<float>;

inline constexpr double kTau = 6.283185307179586;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double bipolar() { return uniform() * 2 - 1; }

 private:
  uint64_t state_;
};

// RBJ biquad sections.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double hz, double q, double rate);
  float process(float x);

 private:
  double b0_, b1_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

Buffer silence(double seconds, int rate);
Buffer noise(size_t n, Rng& rng);
// Runs `filter` over the buffer twice and keeps the second pass, so the filter's state at the
// start equals its state at the end and a looping buffer has no seam.
void filterLooped(Buffer& b, Biquad filter);
void filterOnce(Buffer& b, Biquad filter);
// Adds `voice(t)` for t in [0, seconds) starting at `start` seconds, at a fractional sample
// position; with `wrap` the part past the end continues from the start (loops).
void addEvent(Buffer& b, int rate, double start, double seconds, bool wrap, const std::function<double(double)>& voice);
void removeDc(Buffer& b);
// Turns a loop so that it begins at its quietest zero crossing within the first `searchSeconds`,
// so that starting it from silence does not click.
void startAtQuietCrossing(Buffer& b, int rate, double searchSeconds);
void softClip(Buffer& b, double drive);
void normalizePeak(Buffer& b, double peak);
void fadeIn(Buffer& b, int rate, double seconds);
void fadeOut(Buffer& b, int rate, double seconds);
// A small Schroeder reverb mixed in at `wet`, run twice over the buffer so that tails wrap round.
void reverbLooped(Buffer& b, int rate, double wet, double decay);
// A rise over `attack` seconds and an exponential fall with time constant `tau`.
inline double pluck(double t, double attack, double tau) {
  if (t < 0) return 0;
  return (t < attack ? t / attack : 1.0) * std::exp(-t / tau);
}

struct Levels {
  double peak = 0, rms = 0;
};
Levels levels(const Buffer& b);
// 16-bit mono PCM; false and `error` when the file cannot be written.
bool writeWav(const std::filesystem::path& file, const Buffer& b, int rate, std::string& error);

}  // namespace sound_gen

/*
 * Builds mono sounds as float buffers and saves them as WAV files. Noise and voices fill a buffer,
 * then filters, reverb and level shaping rewrite it in place, and writeWav turns the result into
 * 16-bit samples. Nothing is shared between calls: random state lives in the caller's Rng, while
 * filter and reverb memory lasts for one call. The looped variants run the buffer through twice,
 * the first time only to charge that memory.
 */
#include "synth.h"

#include <algorithm>
#include <fstream>

namespace sound_gen {

// Only the counter is stored, and the mixing works on a copy. The sequence therefore depends on
// the seed and the number of calls, so one extra draw shifts every later value.
uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Dividing by a0 here spares process() that division. With hz at a quarter of the rate and q 0.5,
// c is 0, alpha is 1 and a0 is 2, so LowPass gets b = 0.25, 0.5, 0.25 and no feedback.
Biquad::Biquad(Kind kind, double hz, double q, double rate) {
  const double w = kTau * hz / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double c = std::cos(w);
  double b0 = 0, b1 = 0, b2 = 0;
  switch (kind) {
    case Kind::LowPass:
      b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
      break;
    case Kind::HighPass:
      b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
      break;
    case Kind::BandPass:  // 0 dB at the centre
      b0 = alpha, b1 = 0, b2 = -alpha;
      break;
  }
  const double a0 = 1 + alpha;
  b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
  a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
}

// The history stays in double and only the returned sample is rounded, so float rounding is not
// fed back.
float Biquad::process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_, x1_ = x;
  y2_ = y1_, y1_ = y;
  return static_cast<float>(y);
}

Buffer silence(double seconds, int rate) { return Buffer(static_cast<size_t>(std::lround(seconds * rate)), 0.0f); }

Buffer noise(size_t n, Rng& rng) {
  Buffer b(n);
  for (float& x : b) x = static_cast<float>(rng.bipolar());
  return b;
}

// The filter is a copy, so the caller's object keeps its state.
void filterOnce(Buffer& b, Biquad filter) {
  for (float& x : b) x = filter.process(x);
}

void filterLooped(Buffer& b, Biquad filter) {
  // The output is dropped and only the filter's memory matters; filterOnce then copies the warmed
  // filter.
  for (float x : b) filter.process(x);
  filterOnce(b, filter);
}

void addEvent(Buffer& b, int rate, double start, double seconds, bool wrap,
              const std::function<double(double)>& voice) {
  const long n = static_cast<long>(b.size());
  // Rounding up keeps t from starting before the event. At rate 100, a start of 0.125 s is
  // position 12.5, so the first sample is 13 and the voice sees t = 0.005.
  const long first = static_cast<long>(std::ceil(start * rate));
  const long last = static_cast<long>(std::floor((start + seconds) * rate));
  for (long i = first; i <= last; ++i) {
    long at = i;
    // C++ remainders keep the sign, hence the second step: i = -3 with n = 10 lands on 7. An event
    // longer than the buffer adds onto itself.
    if (wrap) at = ((i % n) + n) % n;
    if (at < 0 || at >= n) continue;
    b[static_cast<size_t>(at)] += static_cast<float>(voice(static_cast<double>(i) / rate - start));
  }
}

void removeDc(Buffer& b) {
  double mean = 0;
  for (float x : b) mean += x;
  mean /= static_cast<double>(b.size());
  for (float& x : b) x = static_cast<float>(x - mean);
}

void startAtQuietCrossing(Buffer& b, int rate, double searchSeconds) {
  const size_t n = b.size();
  const size_t search = std::min(n, static_cast<size_t>(searchSeconds * rate));
  size_t best = 0;
  double bestScore = 1e9;
  for (size_t i = 0; i < search; ++i) {
    // For i = 0 the previous sample is the last one, so the present seam competes too.
    const float prev = b[(i + n - 1) % n], x = b[i];
    if ((prev < 0) == (x < 0)) continue;
    const double score = std::fabs(x) + std::fabs(x - prev);
    if (score < bestScore) bestScore = score, best = i;
  }
  // Rotation keeps the cyclic order, so the loop sounds the same. With no crossing found, best is
  // 0 and nothing moves.
  std::rotate(b.begin(), b.begin() + static_cast<long>(best), b.end());
}

void softClip(Buffer& b, double drive) {
  // Dividing by tanh(drive) keeps full scale at 1. With drive 2, an input of 0.5 becomes about
  // 0.79.
  const double norm = std::tanh(drive);
  for (float& x : b) x = static_cast<float>(std::tanh(drive * x) / norm);
}

void normalizePeak(Buffer& b, double peak) {
  const double p = levels(b).peak;
  // Silence has no peak to scale from and would divide by zero.
  if (p <= 0) return;
  for (float& x : b) x = static_cast<float>(x * peak / p);
}

void fadeIn(Buffer& b, int rate, double seconds) {
  const size_t n = std::min(b.size(), static_cast<size_t>(seconds * rate));
  // Half a cosine: the gain is 0 at i = 0 and 0.5 halfway, and it meets the untouched samples
  // without a corner.
  for (size_t i = 0; i < n; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau / 2 * i / n));
}

void fadeOut(Buffer& b, int rate, double seconds) {
  const size_t n = std::min(b.size(), static_cast<size_t>(seconds * rate));
  // Counts back from the end, so the final sample gets gain 0.
  for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau / 2 * i / n));
}

namespace {

class DelayLine {
 public:
  // At least one cell, so read() has an element and the modulo never divides by zero.
  explicit DelayLine(size_t n) : data_(std::max<size_t>(n, 1), 0.0f) {}
  // Returns the sample written size() writes ago, so each step must read before it writes.
  float read() const { return data_[pos_]; }
  void write(float x) {
    data_[pos_] = x;
    pos_ = (pos_ + 1) % data_.size();
  }

 private:
  Buffer data_;
  size_t pos_ = 0;
};

// Four parallel combs build the tail and two allpasses in series thicken it.
class Reverb {
 public:
  Reverb(int rate, double decay) {
    for (double ms : {29.7, 37.1, 41.1, 43.7}) combs_.emplace_back(static_cast<size_t>(ms * rate / 1000));
    for (double ms : {5.0, 1.7}) allpasses_.emplace_back(static_cast<size_t>(ms * rate / 1000));
    damp_.assign(combs_.size(), 0.0f);
    decay_ = static_cast<float>(decay);
  }
  float process(float x) {
    float sum = 0;
    for (size_t i = 0; i < combs_.size(); ++i) {
      const float out = combs_[i].read();
      damp_[i] = out * 0.6f + damp_[i] * 0.4f;  // darker tails, like a soft room
      // The smoothing weights sum to 1, so decay_ sets the loop gain and must stay below 1 for the
      // tail to die away.
      combs_[i].write(x + damp_[i] * decay_);
      sum += out;
    }
    float y = sum * 0.25f;
    for (auto& ap : allpasses_) {
      const float delayed = ap.read();
      const float in = y + delayed * 0.7f;
      ap.write(in);
      y = delayed - in * 0.7f;
    }
    return y;
  }

 private:
  std::vector<DelayLine> combs_, allpasses_;
  std::vector<float> damp_;
  float decay_;
};

}  // namespace

void reverbLooped(Buffer& b, int rate, double wet, double decay) {
  Reverb r(rate, decay);
  for (float x : b) r.process(x);
  // With wet 0.4 the dry signal is scaled by 0.8.
  for (float& x : b) x = static_cast<float>(x * (1 - wet * 0.5) + r.process(x) * wet);
}

Levels levels(const Buffer& b) {
  Levels l;
  double sum = 0;
  for (float x : b) {
    l.peak = std::max(l.peak, static_cast<double>(std::fabs(x)));
    sum += static_cast<double>(x) * x;
  }
  l.rms = b.empty() ? 0 : std::sqrt(sum / static_cast<double>(b.size()));
  return l;
}

namespace {
void put16(std::ofstream& out, uint32_t v) {
  // Shifting out the low byte first gives WAV's little-endian order on any host.
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  out.write(bytes, 2);
}
void put32(std::ofstream& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
}  // namespace

bool writeWav(const std::filesystem::path& file, const Buffer& b, int rate, std::string& error) {
  std::ofstream out(file, std::ios::binary);
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(b.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, static_cast<uint32_t>(rate));
  put32(out, static_cast<uint32_t>(rate) * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (float x : b) {
    // Clamping first stops loud samples from wrapping round in 16 bits. Full scale gives 32767 or
    // -32767.
    const long v = std::lround(std::clamp(static_cast<double>(x), -1.0, 1.0) * 32767);
    put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace sound_gen

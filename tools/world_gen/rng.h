#pragma once
// A small seeded generator (SplitMix64) whose sequence is the same on every platform and library,
// unlike the standard distributions.

#include <cstdint>

namespace world_gen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // In [lo, hi], both ends included.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(double p) { return unit() < p; }

 private:
  uint64_t state_;
};

// A value in [0, 1) fixed by its inputs alone, for noise lattices.
inline double hashUnit(uint64_t seed, int64_t a, int64_t b) {
  Rng r(seed ^ (static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full));
  r.next();
  return r.unit();
}

}  // namespace world_gen

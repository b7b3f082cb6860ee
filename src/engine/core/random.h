#pragma once
// The engine's random numbers: one seeded generator, so a run with the same seed draws the
// same numbers (headless runs and tests pass --seed).

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void reseed(uint64_t seed) { gen_.seed(seed); }
  // A whole number drawn uniformly from lo … hi, both included.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do {
      r = gen_();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<int64_t>(r % span));
  }
  // A float in [0, 1).
  float value() { return static_cast<float>(gen_() >> 40) / static_cast<float>(1ull << 24); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace engine

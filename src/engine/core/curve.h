#pragma once
// Keyed curves: cubic Hermite segments between keys with in and out tangents, holding the end
// values outside the keyed range.

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<Keyframe> keys);
  float evaluate(float t) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  void addKey(Keyframe k);
  bool operator==(const Curve&) const = default;

 private:
  std::vector<Keyframe> keys_;  // sorted by time
};

}  // namespace engine

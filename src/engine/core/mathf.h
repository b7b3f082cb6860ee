#pragma once
// Scalar helpers: clamps, lerps, rounding and the critically damped easing the cameras use.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/math.h"

namespace engine {

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Rounds to the nearest whole number, halves to the even neighbour (12.5 -> 12, 25.5 -> 26).
inline float roundHalfEven(float v) { return std::nearbyint(v); }
// As a whole number: 0 for NaN and infinities, held at the ends of the int range.
inline int roundHalfEvenToInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(std::nearbyint(v));
}

// Shortest signed difference from `current` to `target`, in (-180, 180].
float deltaAngle(float current, float target);

// An angle in degrees wrapped once by 360 toward -360 … 360, then clamped to `min` … `max`, as
// orbit cameras keep their tilt.
float ClampAngle(float angle, float min, float max);

// Critically damped easing toward `target`: with smooth time T (at least 0.0001), omega = 2 / T and
// x = omega * dt, the decay factor is 1 / (1 + x + 0.48 x^2 + 0.235 x^3). The speed is unlimited,
// `velocity` is carried between calls, and the result never overshoots the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
// The same, after replacing the target by current + deltaAngle(current, target).
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace engine

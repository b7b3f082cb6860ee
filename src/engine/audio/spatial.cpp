/*
 * Turns the positions of source and listener into a gain and a direction, both scaled by the
 * blend; at blend 0 the default result goes back untouched.
 */
#include "engine/audio/spatial.h"

#include <algorithm>

namespace engine {

namespace {
// With distances 1 and 5, a sound 3 away gets 1 - 2/4 = 0.5 when linear and 1/3 when logarithmic.
float rolloffGain(const SpatialSettings& s, float distance) {
  const float minD = std::max(s.minDistance, 0.01f);
  const float maxD = std::max(s.maxDistance, minD);
  const float d = std::clamp(distance, minD, maxD);
  if (s.rolloff == AudioRolloff::Linear) return maxD > minD ? 1 - (d - minD) / (maxD - minD) : 1;
  return minD / d;
}
}  // namespace

SpatialResult spatialize(const SpatialSettings& s, Vec3 listenerPosition, Quat listenerRotation, Vec3 sourcePosition) {
  SpatialResult r;
  const float blend = std::clamp(s.blend, 0.0f, 1.0f);
  if (blend <= 0) return r;
  const Vec3 local = listenerRotation.inverse() * (sourcePosition - listenerPosition);
  const float distance = local.magnitude();
  r.attenuation = 1 + (rolloffGain(s, distance) - 1) * blend;
  // Too close to have a direction; this also avoids dividing by zero.
  if (distance < 1e-4f) return r;
  // A partly 3D sound leans from straight ahead (where a 2D sound sits) towards its true direction.
  const Vec3 towards = local / distance;
  r.direction = (Vec3::forward() * (1 - blend) + towards * blend).normalized();
  return r;
}

}  // namespace engine

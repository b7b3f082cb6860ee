#pragma once
// How loud a sound is and where it comes from for the listener, from the source's spatial
// settings. Distance attenuation is worked out here rather than by the sound device, because a
// partly 3D sound (spatial blend between 0 and 1) has no equivalent there.

#include "engine/core/math.h"

namespace engine {

// How a 3D sound fades between its minimum and maximum distance: logarithmic keeps
// min / distance (and stays at its value at the maximum beyond it); linear falls to silence at
// the maximum.
enum class AudioRolloff { Logarithmic = 0, Linear = 1 };

struct SpatialSettings {
  float blend = 0;  // 0: 2D (no distance, no direction) … 1: fully 3D
  float minDistance = 1;
  float maxDistance = 500;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
};

struct SpatialResult {
  float attenuation = 1;  // gain factor 0 … 1
  // Unit direction of the sound in the listener's axes (engine axes: x right, y up, z forward), or
  // zero for a sound heard in the middle of the head.
  Vec3 direction{};
};

SpatialResult spatialize(const SpatialSettings& s, Vec3 listenerPosition, Quat listenerRotation, Vec3 sourcePosition);

}  // namespace engine

/*
 * Turns two end points into one scene object, centred on their midpoint, as long as their distance
 * and aimed by pitch and yaw in degrees, with roll left at zero.
 */
#include "parts.h"

#include <cmath>

namespace world_gen {

namespace {
constexpr double kDeg = 180 / 3.141592653589793;
}

// The ends must differ, since a zero length makes dy / len 0/0. From (0, 0, 0) to (0, 3, 4), len
// is 5 and pitch about -36.87: a positive pitch tips z down, hence the minus.
Json boxStrut(const std::string& name, V3 from, V3 to, double thickness, const Look& look) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Pitch then yaw turn the box's z axis onto the strut.
  const double pitch = -std::asin(dy / len) * kDeg, yaw = std::atan2(dx, dz) * kDeg;
  const V3 mid{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2};
  return shape(name, mid, {thickness, thickness, len}, look, false, {pitch, yaw, 0});
}

Json pipe(const std::string& name, V3 from, V3 to, double diameter, const Look& look) {
  const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Pitch tips the cylinder's y axis forward, yaw then swings it round.
  const double pitch = std::atan2(std::hypot(dx, dz), dy) * kDeg, yaw = std::atan2(dx, dz) * kDeg;
  const V3 mid{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2};
  // Copied so that the caller's look keeps its own shape.
  Look l = look;
  l.shape = "cylinder";
  // Half the length, as the cylinder mesh is two units tall: a pipe 4 long gets a y scale of 2.
  return shape(name, mid, {diameter, len / 2, diameter}, l, false, {pitch, yaw, 0});
}

Json prefab(const std::string& prefabName, const std::string& name, V3 position, V3 rotation) {
  Json o = {{"prefab", prefabName}, {"name", name}};
  // An all-zero position or rotation is left out of the object.
  if (position.x != 0 || position.y != 0 || position.z != 0) o["position"] = vec(position);
  if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0) o["rotation"] = vec(rotation);
  return o;
}

}  // namespace world_gen

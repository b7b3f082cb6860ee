#include <cmath>

#include "world.h"

namespace world_gen {

Json wedge(const std::string& name, V3 base, double yawDegrees, double length, double lipHeight, double width,
           const Look& look) {
  const double theta = std::atan2(lipHeight, length);
  const double deck = std::hypot(length, lipHeight);
  // Deep enough that the high end's underside is below the ground: no gap under the lip.
  const double thickness = (lipHeight + 0.35) / std::cos(theta);
  // The box's centre in the ramp's own frame (z along the travel, y up), below the deck's middle.
  const double cy = lipHeight / 2 - std::cos(theta) * thickness / 2;
  const double cz = length / 2 + std::sin(theta) * thickness / 2;
  const double yaw = yawDegrees * 3.141592653589793 / 180;
  const V3 centre{base.x + std::sin(yaw) * cz, base.y + cy, base.z + std::cos(yaw) * cz};
  return shape(name, centre, {width, thickness, deck}, look, true, {-theta * 180 / 3.141592653589793, yawDegrees, 0});
}

}  // namespace world_gen

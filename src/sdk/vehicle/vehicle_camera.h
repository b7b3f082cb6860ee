#pragma once
// The vehicle package's follow-camera switch. It sits on the camera object beside whatever moves
// that camera; the mover asks it before each move, so disabling the switch leaves the camera
// where it is and enabling it again lets the camera follow from there.

#include "engine/core/engine.h"

namespace sdk::vehicle {

class VehicleCamera : public engine::Component {
 public:
  // False only while `camera` carries a switch that is disabled; a camera without one follows.
  static bool follows(const engine::Object& camera);
};

}  // namespace sdk::vehicle

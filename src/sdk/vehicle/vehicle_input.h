#pragma once
// The vehicle package's standard input. It carries the reset request: on the next physics step
// the vehicle stands upright where it is, keeping its heading, at rest with its wheels stopped.
// Nothing else of the vehicle (its controller's state included) is touched.

#include "engine/core/engine.h"

namespace sdk::vehicle {

class VehicleInput : public engine::Component {
 public:
  bool resetRequested = false;

  static void describe(engine::TypeBuilder<VehicleInput>& t) {
    t.field("resetRequested", &VehicleInput::resetRequested).method("RequestReset", &VehicleInput::RequestReset);
  }
  void RequestReset() { resetRequested = true; }
  void onPhysicsStep() override;
};

// The turn about the vertical axis alone that keeps the heading of `rotation`; a vehicle standing
// on its nose or its tail takes the heading its underside or its top faces.
engine::Quat uprightKeepingHeading(engine::Quat rotation);

}  // namespace sdk::vehicle

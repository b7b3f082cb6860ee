/*
 * Reads the switch from the camera object itself, afresh on each call.
 */
#include "sdk/vehicle/vehicle_camera.h"

namespace sdk::vehicle {

bool VehicleCamera::follows(const engine::Object& camera) {
  const VehicleCamera* sw = camera.getComponent<VehicleCamera>();
  return !sw || sw->enabled();
}

}  // namespace sdk::vehicle

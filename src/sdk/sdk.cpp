/*
 * Ties each component class to a string name in the registry the caller passes in.
 */
#include "sdk/sdk.h"

#include "engine/core/type_registry.h"
#include "sdk/android/toast.h"
#include "sdk/city/saic_brake_zone.h"
#include "sdk/city/saic_smart_ai_car.h"
#include "sdk/city/traffic_car.h"
#include "sdk/city/waypoint_container.h"
#include "sdk/vehicle/vehicle_camera.h"
#include "sdk/vehicle/vehicle_damage.h"
#include "sdk/vehicle/vehicle_input.h"

namespace sdk {

// Each name is a literal of its own, not derived from the class: renaming a class leaves its
// registered name as it was, while changing a string changes the name the registry is given.
void registerComponents(engine::TypeRegistry& types) {
  types.add<android::ToastView>("ToastView");
  types.add<vehicle::VehicleCamera>("VehicleCamera");
  types.add<vehicle::VehicleDamage>("VehicleDamage");
  types.add<vehicle::VehicleInput>("VehicleInput");
  types.add<city::WaypointContainer>("WaypointContainer");
  types.add<city::TrafficCar>("TrafficCar");
  types.add<city::SAICSmartAICar>("SAICSmartAICar");
  types.add<city::SAICBrakeZone>("SAICBrakeZone");
  types.add<city::SAICBrakeZonesContainer>("SAICBrakeZonesContainer");
}

}  // namespace sdk

#include "sdk/sdk.h"

#include "engine/core/type_registry.h"
#include "sdk/android/toast.h"
#include "sdk/vehicle/vehicle_camera.h"
#include "sdk/vehicle/vehicle_damage.h"
#include "sdk/vehicle/vehicle_input.h"

namespace sdk {

void registerComponents(engine::TypeRegistry& types) {
  types.add<android::ToastView>("ToastView");
  types.add<vehicle::VehicleCamera>("VehicleCamera");
  types.add<vehicle::VehicleDamage>("VehicleDamage");
  types.add<vehicle::VehicleInput>("VehicleInput");
}

}  // namespace sdk

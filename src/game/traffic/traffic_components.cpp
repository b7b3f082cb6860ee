/*
 * Puts the spawner, skid-mark and wheel classes into the caller's type registry, each under a
 * string equal to its class name.
 */
#include "game/traffic/traffic_components.h"

#include "engine/core/type_registry.h"
#include "game/traffic/saic_skidmarks.h"
#include "game/traffic/saic_wheel_collider.h"
#include "game/traffic/traffic_system.h"

namespace game {

void registerTrafficComponents(engine::TypeRegistry& types) {
  types.add<TrafficSystem>("TrafficSystem");
  types.add<SAICSkidmarks>("SAICSkidmarks");
  types.add<SAICWheelCollider>("SAICWheelCollider");
}

}  // namespace game

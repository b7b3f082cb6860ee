/*
 * Registers the garage's five component types by name; registerComponents calls it with the game's
 * registry, so a type added here must not be added there too.
 */
#include "game/garage/garage_components.h"

#include "engine/core/type_registry.h"
#include "game/garage/camera_rotate.h"
#include "game/garage/car_selection.h"
#include "game/garage/rider_selection.h"
#include "game/garage/rotate_car.h"
#include "game/garage/turntable.h"

namespace game {

void registerGarageComponents(engine::TypeRegistry& types) {
  types.add<CarSelection>("CarSelection");
  types.add<RiderSelection>("RiderSelection");
  types.add<rotateCar>("rotateCar");
  types.add<CameraRotate>("CameraRotate");
  types.add<Turntable>("Turntable");
}

}  // namespace game

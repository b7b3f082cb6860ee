/*
 * Mirrors the crash flag and derives the steering rate from the change in steer angle between
 * physics steps.
 */
#include "game/bike/motorbike_controller.h"

#include "engine/core/mathf.h"
#include "game/bike/bike_controller.h"

namespace game {

void MotorbikeController::onStart() { bike_ = object().getComponent<BikeController>(); }

void MotorbikeController::onPhysicsStep() {
  BikeController* bike = bike_.get();
  if (!bike) return;
  fallen = bike->crashed;
  if (!bike->coll_frontWheel) return;
  const float steer = bike->coll_frontWheel->steerAngle;
  const float dt = engine().time().fixedStep();
  // From 10 to 11 degrees in a 0.02 s step gives about 0.87; a zero step gives 0 instead of
  // dividing.
  controlAngle = dt > 0 ? (steer - lastSteer_) * engine::kDeg2Rad / dt : 0;
  lastSteer_ = steer;
}

}  // namespace game

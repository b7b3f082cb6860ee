#pragma once
// Tells the bike controller beside it whether its front wheel touches the ground. The controller
// recognises its front wheel by the name "coll_front_wheel"; a bike whose wheels carry other names
// (the lab's, named as its telemetry finds them) would otherwise ride with the front wheel always
// in the air, and so never brake. List it before the controller, so that it runs first each step.

#include "engine/core/engine.h"
#include "game/bike/bike_controller.h"

namespace game {

class FrontWheelContact : public engine::Component {
 public:
  void onStart() override { bike_ = object().getComponent<BikeController>(); }
  void onPhysicsStep() override {
    BikeController& bike = *bike_;
    bike.isFrontWheelInAir = !bike.coll_frontWheel->isGrounded();
  }

 private:
  engine::Ref<BikeController> bike_;
};

}  // namespace game

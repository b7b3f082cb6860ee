#pragma once
// What the chase camera and the telemetry ask of the ridden bike: whether the rider is off it
// and how fast the rider is steering.

#include "engine/core/engine.h"

namespace game {

class BikeController;

class MotorbikeController : public engine::Component {
 public:
  bool fallen = false;
  // The steering input's rate of change: how fast the front wheel's steer angle moves, in
  // radians per second (positive turning right).
  float controlAngle = 0;

  static void describe(engine::TypeBuilder<MotorbikeController>& t) {
    t.field("fallen", &MotorbikeController::fallen).field("controlAngle", &MotorbikeController::controlAngle);
  }
  void onStart() override;
  void onPhysicsStep() override;

 private:
  engine::Ref<BikeController> bike_;
  float lastSteer_ = 0;
};

}  // namespace game

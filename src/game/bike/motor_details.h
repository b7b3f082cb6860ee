#pragma once
// Five telemetry lines of the MotorbikeController's bike in five text labels: speed, lean,
// steering rate, steer angle and rear grip force, the first two red past their limits.

#include "engine/core/engine.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/motorbike_controller.h"

namespace game {

class MotorDetails : public engine::Component {
 public:
  engine::Ref<MotorbikeController> motorbikeController;
  engine::Ref<engine::Object> t1, t2, t3, t4, t5;
  engine::Ref<engine::Object> c1, c2;
  engine::WheelHit hit;

  static void describe(engine::TypeBuilder<MotorDetails>& t) {
    t.property("motorbikeController", &MotorDetails::motorbikeController)
        .property("t1", &MotorDetails::t1)
        .property("t2", &MotorDetails::t2)
        .property("t3", &MotorDetails::t3)
        .property("t4", &MotorDetails::t4)
        .property("t5", &MotorDetails::t5)
        .property("c1", &MotorDetails::c1)
        .property("c2", &MotorDetails::c2)
        .property("hit", &MotorDetails::hit);
  }

  void onStart() override;
  void onFrame() override;
};

}  // namespace game

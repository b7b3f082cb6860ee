#pragma once
// A small test driver: Space starts pushing a car forward with its two rear wheels, for good.

#include "engine/core/engine.h"
#include "engine/physics/wheel_collider.h"

namespace game {

class carScript : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> wheelRR, wheelRL;
  int enginePower = 0;
  bool go = false;

  static void describe(engine::TypeBuilder<carScript>& t) {
    t.field("wheelRR", &carScript::wheelRR)
        .field("wheelRL", &carScript::wheelRL)
        .field("enginePower", &carScript::enginePower)
        .field("go", &carScript::go);
  }
  void onFrame() override {
    if (engine().input().keyDown("space")) go = true;
    if (go) {
      wheelRR->motorTorque = static_cast<float>(enginePower);
      wheelRL->motorTorque = static_cast<float>(enginePower);
    }
  }
};

}  // namespace game

#pragma once
// A test driver for the speedometer: W (tapped) or Up (held) shoots its rigid body forward, A or
// D (or the arrows) turn it, and it keeps a smoothed speed for the dial.

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"

namespace game {

class SpeedoMeterScript;

class PlayerScript : public engine::Component {
 public:
  engine::Ref<SpeedoMeterScript> needle;
  float oldVelocity = 0;  // the smoothed speed the dial shows
  float newVelocity = 0;  // this frame's speed, at most 240

  static void describe(engine::TypeBuilder<PlayerScript>& t) {
    t.property("needle", &PlayerScript::needle)
        .field("oldVelocity", &PlayerScript::oldVelocity)
        .field("newVelocity", &PlayerScript::newVelocity);
  }

  void onStart() override;
  void onFrame() override;
  void onGui(engine::Gui& gui) override;

 private:
  engine::Ref<engine::RigidBody> body_;
};

}  // namespace game

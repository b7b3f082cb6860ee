#pragma once
// Two on-screen joysticks (right: throttle, brake and steering; left: the rider's lean) and a
// few named on-screen buttons, written into the input hub.

#include "engine/core/engine.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/widgets.h"
#include "game/bike/control_hub.h"

namespace game {

class mobileControls : public engine::Component {
 public:
  engine::Ref<engine::Image> bgImgJoyRight, bgImgJoyLeft;
  engine::Ref<engine::Image> joystickImg, joystickImgLeft;  // the knobs, found on start
  engine::Vec3 inputVector, inputVectorLeft;
  bool rearBrakeOn = false, restartBike = false;  // kept for the scene; not used
  engine::Ref<engine::Object> ctrlHub;
  engine::Ref<controlHub> outsideControls;

  static void describe(engine::TypeBuilder<mobileControls>& t) {
    t.field("bgImgJoyRight", &mobileControls::bgImgJoyRight)
        .field("bgImgJoyLeft", &mobileControls::bgImgJoyLeft)
        .property("joystickImg", &mobileControls::joystickImg)
        .property("joystickImgLeft", &mobileControls::joystickImgLeft)
        .field("inputVector", &mobileControls::inputVector)
        .field("inputVectorLeft", &mobileControls::inputVectorLeft)
        .field("rearBrakeOn", &mobileControls::rearBrakeOn)
        .field("restartBike", &mobileControls::restartBike)
        .property("ctrlHub", &mobileControls::ctrlHub)
        .property("outsideControls", &mobileControls::outsideControls);
  }
  void onStart() override;
  void onDrag(const engine::PointerEvent& e) override;
  void onPointerDown(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;

 private:
  // Maps a screen point onto one joystick: its vector and its knob. False when the point does
  // not convert into the background's plane (then nothing changes).
  bool moveStick(engine::Image& background, engine::Image& knob, engine::Vec3& vec, engine::Vec2 screen);
};

}  // namespace game

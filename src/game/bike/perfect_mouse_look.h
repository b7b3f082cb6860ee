#pragma once
// Turns the camera object with the pointer each physics step. While the pointer moves, the
// chase camera on the same object holds its heading.

#include "engine/core/engine.h"

namespace game {

class PerfectMouseLook : public engine::Component {
 public:
  engine::Vec2 _mouseAbsolute;
  engine::Vec2 _smoothMouse;
  engine::Vec2 clampInDegrees{360, 180};  // 360 or more: unlimited
  engine::Vec2 sensitivity{2, 2};
  engine::Vec2 smoothing{3, 3};
  engine::Vec2 targetDirection;  // base pitch (x) and yaw (y)
  engine::Vec2 targetCharacterDirection;
  bool movement = false;

  static void describe(engine::TypeBuilder<PerfectMouseLook>& t) {
    t.property("_mouseAbsolute", &PerfectMouseLook::_mouseAbsolute)
        .property("_smoothMouse", &PerfectMouseLook::_smoothMouse)
        .field("clampInDegrees", &PerfectMouseLook::clampInDegrees)
        .field("sensitivity", &PerfectMouseLook::sensitivity)
        .field("smoothing", &PerfectMouseLook::smoothing)
        .field("targetDirection", &PerfectMouseLook::targetDirection)
        .field("targetCharacterDirection", &PerfectMouseLook::targetCharacterDirection)
        .field("movement", &PerfectMouseLook::movement);
  }
  void onStart() override;
  void onPhysicsStep() override;
};

}  // namespace game

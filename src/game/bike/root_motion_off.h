#pragma once
// A behaviour of the rider's animation states: while its state is current, the animation does not
// move the rider's root.

#include "engine/anim/animation_controller.h"
#include "engine/anim/state_behaviour.h"

namespace game {

class RootMotionOff : public engine::StateBehaviour {
 public:
  float ColliderTestTime = 0;  // kept for the controller files that set it; nothing reads it

  static void describe(engine::TypeBuilder<RootMotionOff>& t) {
    t.field("ColliderTestTime", &RootMotionOff::ColliderTestTime);
  }

  void onStateEnter(const engine::AnimationStateInfo&) override { controller().applyRootMotion = false; }
  void onStateExit(const engine::AnimationStateInfo&) override { controller().applyRootMotion = true; }
};

}  // namespace game

#pragma once
// Picks the rider's animation state every frame from the speed and the lean of the bike the rider
// sits on (the root of the rider's hierarchy): idle, accelerating, riding fast, leaning into a
// turn or cruising upright at speed.

#include "engine/anim/animation_controller.h"
#include "engine/core/engine.h"

namespace game {

class animController : public engine::Component {
 public:
  engine::Ref<engine::AnimationController> anim;

  static void describe(engine::TypeBuilder<animController>& t) { t.property("anim", &animController::anim); }

  void onStart() override;
  void onFrame() override;
};

}  // namespace game

#include "game/bike/anim_controller.h"

#include "engine/physics/rigid_body.h"

namespace game {

void animController::onStart() { anim = object().getComponent<engine::AnimationController>(); }

void animController::onFrame() {
  engine::AnimationController& a = *anim;
  engine::Object& bike = *object().root();
  engine::RigidBody* body = bike.getComponent<engine::RigidBody>();
  if (!body) throw engine::MissingReference(bike.path() + " has no rigid body");
  const auto v = [body] { return body->velocity().magnitude(); };
  // Float bounds, so that a lean read back as exactly 359.1 or 359.9 stays outside the cruise band.
  const float z = bike.transform().eulerAngles().z;

  if (v() < 1) a.crossFade("Idle", 0.3f);
  if (v() > 1 && v() < 5) a.crossFade("acc", 0.3f);
  if (v() > 5 && v() < 10) a.crossFade("InSpeed", 0.3f);
  // The turn clips hold the lean pose at 1/40 of their length per degree of the bike's lean.
  if (z > 271 && z < 359) {
    a.crossFade("RightTurn", 0.05f, 0, (359 - z) / 40);
    return;
  }
  if (z > 1 && z < 89) {
    a.crossFade("LeftTurn", 0.05f, 0, (z - 1) / 40);
    return;
  }
  if (((z > 0 && z < 1) || (z > 359.1f && z < 359.9f)) && v() > 10) a.crossFade("InSpeedCont", 0.5f);
}

}  // namespace game

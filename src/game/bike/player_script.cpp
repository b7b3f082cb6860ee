/*
 * Drives the body straight from the keys, then eases the smoothed speed toward the capped one.
 */
#include "game/bike/player_script.h"

#include "engine/core/mathf.h"
#include "engine/ui/gui.h"
#include "game/bike/speedo_meter_script.h"

namespace game {

void PlayerScript::onStart() {
  needle = engine().findFirst<SpeedoMeterScript>();
  body_ = object().getComponent<engine::RigidBody>();
}

void PlayerScript::onFrame() {
  engine::Input& in = engine().input();
  engine::RigidBody& body = *body_;
  const float dt = engine().time().frameTime();
  if (in.keyDown("w") || in.key("up")) {
    body.addRelativeForce({0, 0, 1750}, engine::ForceMode::Acceleration);
    // A push sets the smoothed speed to the current one, so easing restarts from there.
    oldVelocity = body.velocity().magnitude();
  }
  newVelocity = body.velocity().magnitude();
  if (in.key("a") || in.key("left")) transform().rotate(engine::Vec3::up(), -100 * dt);
  if (in.key("d") || in.key("right")) transform().rotate(engine::Vec3::up(), 100 * dt);
  if (newVelocity >= 240) newVelocity = 240;
  // A 0.02 s frame closes a fifth of the gap; from 0.1 s up the clamp lands on the target without
  // passing it.
  oldVelocity += (newVelocity - oldVelocity) * engine::clamp01(dt * 10);
}

void PlayerScript::onGui(engine::Gui& gui) {
  gui.label({115, 500, 100, 100}, "Tap W to shoot forward, Hold A or D to rotate sideways");
}

}  // namespace game

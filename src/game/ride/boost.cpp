#include "game/ride/boost.h"

#include "engine/physics/rigid_body.h"

namespace game {

void Boost::onTriggerEnter(engine::Collider& other) {
  if (!other.object().compareTag("Boost")) return;
  engine().log().info("Booossssssssssssstttttttttttttt");
  // Forces last for the next physics step only: the velocity gains boostVel times the step.
  if (auto* body = object().getComponent<engine::RigidBody>())
    body->addForce(transform().forward() * boostVel, engine::ForceMode::Acceleration);
}

}  // namespace game

/*
 * Turns a collision with a repair point into a repair flag, a move to a fixed pose and a reset
 * request; a sequence clears the flag later.
 */
#include "game/ride/repairing.h"

namespace game {

void Repairing::onStart() {
  damage_ = object().getComponent<sdk::vehicle::VehicleDamage>();
  input_ = object().getComponent<sdk::vehicle::VehicleInput>();
  // A missing component is only logged, since each later use tests its reference.
  if (!damage_ || !input_)
    engine().log().info("Repairing on " + object().path() + ": no " + (damage_ ? "VehicleInput" : "VehicleDamage") +
                        " beside it");
}

void Repairing::onCollision(const engine::Collision& hit) {
  if (!hit.other || !hit.other->compareTag("Repair")) return;
  if (damage_) damage_->repair = true;
  // The constant's length is about 127, while a rotation needs a quaternion of length 1.
  transform().setPositionAndRotation(kRepairPosition, kRepairRotation.normalized());
  if (input_) input_->RequestReset();
  startSequence(RepairDisable());
}

engine::Sequence Repairing::RepairDisable() {
  co_await engine::waitSeconds(5);
  if (damage_) damage_->repair = false;
}

}  // namespace game

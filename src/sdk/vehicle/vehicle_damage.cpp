/*
 * Sums whole impulses, not the excess: at a threshold of 900, a hit of 901 adds 901 and one of 900
 * nothing.
 */
#include "sdk/vehicle/vehicle_damage.h"

namespace sdk::vehicle {

void VehicleDamage::onCollision(const engine::Collision& hit) {
  if (repair || hit.impulse <= impactThreshold) return;
  damage += hit.impulse;
}

void VehicleDamage::onPhysicsStep() {
  if (repair) damage = 0;
}

}  // namespace sdk::vehicle

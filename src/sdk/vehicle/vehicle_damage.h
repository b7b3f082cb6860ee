#pragma once
// The vehicle package's damage: hard hits (a contact impulse above the threshold) add their
// impulse to the damage; while the repair flag is set the damage stays at 0.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace sdk::vehicle {

class VehicleDamage : public engine::Component {
 public:
  float damage = 0;             // N·s of hard hits since the last repair
  float impactThreshold = 900;  // N·s; a bike of 190 kg meets it running into a wall at about 5 m/s
  bool repair = false;

  static void describe(engine::TypeBuilder<VehicleDamage>& t) {
    t.field("damage", &VehicleDamage::damage)
        .field("impactThreshold", &VehicleDamage::impactThreshold)
        .field("repair", &VehicleDamage::repair);
  }
  void onCollision(const engine::Collision& hit) override;
  void onPhysicsStep() override;
};

}  // namespace sdk::vehicle

#pragma once
// On a vehicle of the vehicle package: running into a repair point ("Repair", a solid object)
// puts the vehicle on the repair shop's forecourt, standing and at rest, and keeps its damage at
// 0 for the next 5 s.

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "sdk/vehicle/vehicle_damage.h"
#include "sdk/vehicle/vehicle_input.h"

namespace game {

class Repairing : public engine::Component {
 public:
  // The forecourt pose. The rotation is kept as written and normalised when applied: a quarter
  // turn about the vertical axis with tilts under a quarter of a degree.
  static constexpr engine::Vec3 kRepairPosition{-228.0281f, 0.3829823f, -172.8251f};
  static constexpr engine::Quat kRepairRotation{0.224f, 90.00001f, -0.106f, 90};

  void onStart() override;
  void onCollision(const engine::Collision& hit) override;
  engine::Sequence RepairDisable();

 private:
  engine::Ref<sdk::vehicle::VehicleDamage> damage_;
  engine::Ref<sdk::vehicle::VehicleInput> input_;
};

}  // namespace game

#pragma once
// A traffic car's wheel watching its slip: every physics step in which the wheel slides (forward
// slip over 0.5 or sideways slip over `startSlipValue`) while the car moves faster than 1 m/s, it
// adds a point to the scene's skid-mark manager, continuing its own strip; when it grips again the
// strip ends. Its car is the nearest SAICSmartAICar above it: the spawner hangs every car under
// "CarContainer", which carries no controller.

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "sdk/city/saic_smart_ai_car.h"

namespace game {

class SAICSkidmarks;

class SAICWheelCollider : public engine::Component {
 public:
  engine::Ref<sdk::city::SAICSmartAICar> carController;
  engine::Ref<engine::RigidBody> carRigid;
  float startSlipValue = 0.25f;
  engine::Ref<SAICSkidmarks> skidmarks;
  int lastSkidmark = -1;
  engine::Ref<engine::WheelCollider> wheelCollider;
  float wheelSlipAmountSideways = 0;
  float wheelSlipAmountForward = 0;

  static void describe(engine::TypeBuilder<SAICWheelCollider>& t);
  void onStart() override;
  void onPhysicsStep() override;
  // One step's watch over the wheel's contact: what onPhysicsStep does with the wheel's ground hit
  // and the car's velocity.
  void watch(const engine::WheelHit& hit, engine::Vec3 carVelocity);
};

}  // namespace game

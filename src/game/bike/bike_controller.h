#pragma once
// The motorbike: one rigid body and two wheel colliders. Each physics step it turns the input
// hub's values into engine torque, front and rear braking, a speed-limited steer angle and
// shifts of the centre of mass (wheelies, stoppies, leaning, sliding), keeps the gearbox and
// engine speed, and poses the visible wheels, swing arm, fork and handlebar.

#include <vector>

#include "engine/core/curve.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "game/bike/control_hub.h"

namespace game {

class BikeController : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> coll_frontWheel, coll_rearWheel;
  engine::Ref<engine::Object> meshFrontWheel, meshRearWheel;
  bool isFrontWheelInAir = true;
  float stiffPowerGain = 0;
  float tmpMassShift = 0;
  bool crashed = false;
  engine::TransformRef CoM;
  float normalCoM = 0;
  engine::TransformRef rearPendulumn;
  engine::TransformRef steeringWheel;
  engine::TransformRef tempSteeringWheel;
  engine::TransformRef suspensionFront_down;
  int normalFrontSuspSpring = 0, normalRearSuspSpring = 0;
  bool forgeBlocked = true;
  float baseDistance = 0;
  engine::Curve wheelbarRestrictCurve{{{0, 20, 0, 0}, {100, 1, 0, 0}}};
  float tempMaxWheelAngle = 0;
  engine::Vec3 wheelCCenter;
  engine::RaycastHit hit;
  float bikeSpeed = 0;
  bool isReverseOn = false;
  float frontBrakePower = 0;
  float EngineTorque = 0;
  float airRes = 1;
  float MaxEngineRPM = 0, EngineRedline = 0, MinEngineRPM = 0;
  float EngineRPM = 0;
  std::vector<float> GearRatio;
  int CurrentGear = 0;
  engine::Ref<engine::Object> ctrlHub;
  engine::Ref<controlHub> outsideControls;
  engine::Ref<engine::RigidBody> m_body;
  engine::Ref<engine::Object> EspText;
  bool ESP = false;

  static void describe(engine::TypeBuilder<BikeController>& t);

  void onStart() override;
  void onPhysicsStep() override;
  void onGui(engine::Gui& gui) override;

  void ShiftGears();
  void ApplyLocalPositionToVisuals(engine::WheelCollider& collider);
  void RearSuspensionRestoration();
  void FrontSuspensionRestoration(int sprWeakness);

 private:
  // The marker's local position into the rigid body's centre of mass.
  void applyCenterOfMass();
  float lean() const;
  float pitch() const;
};

}  // namespace game

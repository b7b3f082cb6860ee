#pragma once
// The traffic car's controller: it turns a throttle, a brake and a steering command into torques
// and steer angles on the car's four wheel colliders (rear-wheel drive, front-wheel steering), and
// puts each wheel's model where its collider has the wheel. The traffic-car component decides the
// commands; a car carries both.

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace sdk::city {

class SAICSmartAICar : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
  float maxMotorTorque = 900;   // N·m on each rear wheel at full throttle
  float maxBrakeTorque = 3000;  // N·m on each wheel at full brake: enough to lock them
  float maxSteerAngle = 35;     // degrees
  // Each wheel's model: the wheel collider object's first child, placed on the wheel's pose.
  bool placeWheelModels = true;

  static void describe(engine::TypeBuilder<SAICSmartAICar>& t);
  void onStart() override;
  void onFrame() override;

  // Throttle −1 … 1 (negative reverses), brake 0 … 1, steer −1 … 1 (positive to the right).
  void move(float throttle, float brake, float steer);
  engine::RigidBody* body() const { return rigid_.get(); }
  // Metres per second along the car's forward axis (negative while reversing).
  float forwardSpeed() const;
  float wheelbase() const { return wheelbase_; }

  float throttle() const { return throttle_; }
  float brake() const { return brake_; }
  float steer() const { return steer_; }

 private:
  engine::Ref<engine::RigidBody> rigid_;
  float wheelbase_ = 2.6f;
  float throttle_ = 0, brake_ = 0, steer_ = 0;
};

}  // namespace sdk::city

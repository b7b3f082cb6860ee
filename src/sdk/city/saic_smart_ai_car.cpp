/*
 * Passes driving commands to the wheel colliders and reads the car's motion back for whoever
 * drives it. onStart finds the body and measures the wheelbase, move() sets torques and steer
 * angles, and onFrame lays the wheel models on the simulated poses. Wheels that are not assigned
 * are skipped.
 */
#include "sdk/city/saic_smart_ai_car.h"

#include <algorithm>
#include <cmath>

namespace sdk::city {

void SAICSmartAICar::describe(engine::TypeBuilder<SAICSmartAICar>& t) {
  t.field("frontLeftWheel", &SAICSmartAICar::frontLeftWheel)
      .field("frontRightWheel", &SAICSmartAICar::frontRightWheel)
      .field("rearLeftWheel", &SAICSmartAICar::rearLeftWheel)
      .field("rearRightWheel", &SAICSmartAICar::rearRightWheel)
      .field("maxMotorTorque", &SAICSmartAICar::maxMotorTorque)
      .field("maxBrakeTorque", &SAICSmartAICar::maxBrakeTorque)
      .field("maxSteerAngle", &SAICSmartAICar::maxSteerAngle)
      .field("placeWheelModels", &SAICSmartAICar::placeWheelModels)
      .property("throttle", &SAICSmartAICar::throttle)
      .property("brake", &SAICSmartAICar::brake)
      .property("steer", &SAICSmartAICar::steer)
      .property("forwardSpeed", &SAICSmartAICar::forwardSpeed)
      .property("wheelbase", &SAICSmartAICar::wheelbase);
}

void SAICSmartAICar::onStart() {
  rigid_ = object().getComponent<engine::RigidBody>();
  if (frontLeftWheel && rearLeftWheel) {
    const engine::Vec3 f = frontLeftWheel->transform().localPosition(), r = rearLeftWheel->transform().localPosition();
    // Axles at z 1.3 and -1.4 give 2.7. The floor of 0.5 keeps TrafficCar's steering formula,
    // which multiplies by the wheelbase, from giving no steering at all. Without both left wheels
    // the default stays.
    wheelbase_ = std::max(0.5f, std::fabs(f.z - r.z));
  }
}

void SAICSmartAICar::move(float throttle, float brake, float steer) {
  // The clamped commands are kept, so the getters report what was applied, not what was asked for.
  throttle_ = std::clamp(throttle, -1.0f, 1.0f);
  brake_ = std::clamp(brake, 0.0f, 1.0f);
  steer_ = std::clamp(steer, -1.0f, 1.0f);
  const float angle = steer_ * maxSteerAngle;
  for (const auto* w : {&frontLeftWheel, &frontRightWheel})
    if (engine::WheelCollider* wheel = w->get()) {
      wheel->steerAngle = angle;
      wheel->motorTorque = 0;
      wheel->brakeTorque = brake_ * maxBrakeTorque;
    }
  for (const auto* w : {&rearLeftWheel, &rearRightWheel})
    if (engine::WheelCollider* wheel = w->get()) {
      wheel->motorTorque = throttle_ * maxMotorTorque;
      wheel->brakeTorque = brake_ * maxBrakeTorque;
    }
}

float SAICSmartAICar::forwardSpeed() const {
  const engine::RigidBody* b = rigid_.get();
  // Sideways sliding does not count, and without a body the speed reads 0.
  return b ? engine::dot(b->velocity(), transform().forward()) : 0;
}

void SAICSmartAICar::onFrame() {
  if (!placeWheelModels) return;
  for (const auto* w : {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel}) {
    engine::WheelCollider* wheel = w->get();
    // A wheel without a child has no model to place.
    if (!wheel || wheel->transform().childCount() == 0) continue;
    engine::Vec3 p;
    engine::Quat q;
    wheel->getLocalPose(p, q);
    engine::Transform* model = wheel->transform().child(0);
    model->setLocalPosition(p);
    model->setLocalRotation(q);
  }
}

}  // namespace sdk::city

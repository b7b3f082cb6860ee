#include "sdk/vehicle/vehicle_input.h"

#include <cmath>

#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"

namespace sdk::vehicle {

engine::Quat uprightKeepingHeading(engine::Quat rotation) {
  engine::Vec3 ahead = rotation * engine::Vec3::forward();
  engine::Vec3 level{ahead.x, 0, ahead.z};
  if (level.magnitude() < 0.1f) {
    // Nose up, the top faces backwards; nose down, it faces ahead.
    const engine::Vec3 up = rotation * engine::Vec3::up();
    level = ahead.y > 0 ? engine::Vec3{-up.x, 0, -up.z} : engine::Vec3{up.x, 0, up.z};
  }
  return engine::Quat::euler(0, std::atan2(level.x, level.z) * engine::kRad2Deg, 0);
}

void VehicleInput::onPhysicsStep() {
  if (!resetRequested) return;
  resetRequested = false;
  const engine::Quat upright = uprightKeepingHeading(transform().rotation());
  if (auto* body = object().getComponent<engine::RigidBody>()) {
    body->setRotation(upright);
    body->setVelocity({});
    body->setAngularVelocity({});
    // Its wheels stop too: still turning, they would drive it off again.
    engine::forEachInTree(object(), [body](engine::Object& part) {
      for (engine::WheelCollider* wheel : part.getComponents<engine::WheelCollider>())
        if (wheel->attachedRigidBody() == body) wheel->resetStateInternal();
    });
  } else {
    transform().setRotation(upright);
  }
}

}  // namespace sdk::vehicle

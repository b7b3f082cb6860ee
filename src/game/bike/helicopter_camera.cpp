#include "game/bike/helicopter_camera.h"

#include <algorithm>

#include "engine/core/mathf.h"

namespace game {

void HelicopterCamera::onStart() {
  perfectMouseLook = object().getComponent<PerfectMouseLook>();
  initialdistanceMultiplier = distanceMultiplier;
  target = engine::TransformRef(PrimaryTarget.get());
  parentRigidbody = PrimaryTarget->getComponent<engine::RigidBody>();
  motorbikeController = engine().findFirst<MotorbikeController>();
}

void HelicopterCamera::afterFrame() {
  if (!sdk::vehicle::VehicleCamera::follows(object())) return;
  engine::Input& in = engine().input();
  const float dt = engine().time().frameTime();

  // 1. The target is chosen again once, on the frame after the rider falls or gets back on.
  const bool f = motorbikeController->fallen;
  if (f != prevFallen) changed = false;
  prevFallen = f;
  if (!changed) {
    if (!f) {
      target = engine::TransformRef(PrimaryTarget.get());
      parentRigidbody = PrimaryTarget->getComponent<engine::RigidBody>();
    } else {
      if (!SecondaryTarget) {
        engine::Object* ragdoll = engine().findWithTag("Ragdoll");
        engine::Object* hips = ragdoll ? ragdoll->findChild("Armature/Hips") : nullptr;
        if (!hips) throw engine::MissingReference("no object tagged \"Ragdoll\" with a child at Armature/Hips");
        target = engine::TransformRef(hips);
      }
      parentRigidbody = target->object().getComponent<engine::RigidBody>();
    }
    changed = true;
  }
  engine::Transform& tgt = *target;
  engine::Transform& cam = transform();

  // 2.
  wantedHeight = tgt.position().y + height;
  currentHeight = cam.position().y;
  wantedRotationAngle = tgt.eulerAngles().y;
  currentRotationAngle = cam.eulerAngles().y;

  // 3. The sideways view offset; its range narrows with speed and is unlimited at rest. The speed
  // is read where it is needed, so a target without a rigid body fails there and not before.
  auto speed = [this] { return parentRigidbody->velocity().magnitude(); };
  if (counterRotation) {
    if (in.key("d") || in.key("right")) LateRot += 0.333f;
    else if (in.key("a") || in.key("left")) LateRot -= 0.333f;
    else LateRot += (0 - LateRot) * 0.1f;
    const float span = 50.0f / (speed() / 20.0f);
    LateRot = std::clamp(LateRot, 1 - span, 1 + span);
  }

  // 4. While the pointer turns the view, the heading holds.
  if (!perfectMouseLook->movement)
    currentRotationAngle =
        engine::smoothDampAngle(currentRotationAngle, wantedRotationAngle + LateRot, yVelocity, rotationSnapTime, dt);
  // 5-6.
  currentHeight = engine::lerp(currentHeight, wantedHeight, heightDamping * dt);
  const engine::Vec3 tp = tgt.position();
  wantedPosition = {tp.x, currentHeight, tp.z};
  // 7-8. The distance eases with the angle form of the easing, as the camera always did.
  distanceMultiplier = in.key("w") ? initialdistanceMultiplier : 0;
  usedDistance =
      engine::smoothDampAngle(usedDistance, distance + speed() * distanceMultiplier, zVelocity, distanceSnapTime, dt);
  // 9-10.
  wantedPosition += engine::Quat::euler(0, currentRotationAngle, 0) * engine::Vec3{0, 0, -usedDistance};
  lookAtVector = {0, lookAtHeight, 0};
  cam.setPosition(wantedPosition);
  cam.lookAt(tp + lookAtVector);
}

}  // namespace game

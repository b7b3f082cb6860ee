#pragma once
// The chase camera: after each frame eases its height and heading toward the bike's, stands
// off behind it (farther with speed while W is held), lets the steering keys swing the view a
// little, and follows the rider's rag doll while the rider is off the bike. A vehicle camera
// switch on the same object that is disabled holds the camera where it is.

#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "game/bike/motorbike_controller.h"
#include "game/bike/perfect_mouse_look.h"
#include "sdk/vehicle/vehicle_camera.h"

namespace game {

class HelicopterCamera : public engine::Component {
 public:
  engine::TransformRef target;
  engine::Ref<engine::Object> PrimaryTarget;
  engine::Ref<engine::Object> SecondaryTarget;
  float distance = 20;
  float height = 5;
  float heightDamping = 2;
  float lookAtHeight = 0;
  engine::Ref<engine::RigidBody> parentRigidbody;
  float rotationSnapTime = 0.3f;
  float distanceSnapTime = 0;
  float distanceMultiplier = 0;
  float initialdistanceMultiplier = 0;
  engine::Vec3 lookAtVector;
  float usedDistance = 0;
  float wantedRotationAngle = 0, currentRotationAngle = 0;
  float wantedHeight = 0, currentHeight = 0;
  engine::Vec3 wantedPosition;
  float yVelocity = 0, zVelocity = 0;
  engine::Ref<PerfectMouseLook> perfectMouseLook;
  float LateRot = 0;
  bool counterRotation = false;
  engine::Ref<MotorbikeController> motorbikeController;
  bool changed = false;
  bool prevFallen = false;

  static void describe(engine::TypeBuilder<HelicopterCamera>& t) {
    t.property("target", &HelicopterCamera::target)
        .field("PrimaryTarget", &HelicopterCamera::PrimaryTarget)
        .field("SecondaryTarget", &HelicopterCamera::SecondaryTarget)
        .field("distance", &HelicopterCamera::distance)
        .field("height", &HelicopterCamera::height)
        .field("heightDamping", &HelicopterCamera::heightDamping)
        .field("lookAtHeight", &HelicopterCamera::lookAtHeight)
        .property("parentRigidbody", &HelicopterCamera::parentRigidbody)
        .field("rotationSnapTime", &HelicopterCamera::rotationSnapTime)
        .field("distanceSnapTime", &HelicopterCamera::distanceSnapTime)
        .field("distanceMultiplier", &HelicopterCamera::distanceMultiplier)
        .property("initialdistanceMultiplier", &HelicopterCamera::initialdistanceMultiplier)
        .property("lookAtVector", &HelicopterCamera::lookAtVector)
        .field("usedDistance", &HelicopterCamera::usedDistance)
        .property("wantedRotationAngle", &HelicopterCamera::wantedRotationAngle)
        .field("currentRotationAngle", &HelicopterCamera::currentRotationAngle)
        .property("wantedHeight", &HelicopterCamera::wantedHeight)
        .property("currentHeight", &HelicopterCamera::currentHeight)
        .property("wantedPosition", &HelicopterCamera::wantedPosition)
        .property("yVelocity", &HelicopterCamera::yVelocity)
        .property("zVelocity", &HelicopterCamera::zVelocity)
        .property("perfectMouseLook", &HelicopterCamera::perfectMouseLook)
        .field("LateRot", &HelicopterCamera::LateRot)
        .field("counterRotation", &HelicopterCamera::counterRotation)
        .property("motorbikeController", &HelicopterCamera::motorbikeController)
        .property("changed", &HelicopterCamera::changed)
        .property("prevFallen", &HelicopterCamera::prevFallen);
  }

  void onStart() override;
  void afterFrame() override;
};

}  // namespace game

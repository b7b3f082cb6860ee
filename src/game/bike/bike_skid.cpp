/*
 * Checks the rear wheel, then the front, in each physics step and passes every skidding contact to
 * placeMark. Both share one last position, so when both skid, the marks link rear to front and
 * back.
 */
#include "game/bike/bike_skid.h"

namespace game {

namespace {

// Marks lie this far above the contact, on the road rather than in it.
constexpr float kRaise = 0.02f;

}  // namespace

void BikeSkid::onStart() { linkToBike = object().getComponent<BikeController>(); }

void BikeSkid::onPhysicsStep() {
  BikeController& bike = *linkToBike;
  engine::WheelCollider& rear = *bike.coll_rearWheel;
  if (rear.sidewaysFriction.stiffness < 0.5f && bike.bikeSpeed > 1 && rear.getGroundHit(hit)) {
    skidMarkPos = hit.point + engine::Vec3{0, kRaise, 0};
    skidMarkDecal->setLocalScale({1, 1, 1});
    placeMark();
  }
  engine::WheelCollider& front = *bike.coll_frontWheel;
  // Needs the brake fully on, since the controller scales the torque by the input.
  if (front.brakeTorque >= bike.frontBrakePower && bike.bikeSpeed > 1 && front.getGroundHit(hit)) {
    skidMarkPos = hit.point + engine::Vec3{0, kRaise, 0};
    skidMarkDecal->setLocalScale({0.6f, 0.6f, 0.6f});
    placeMark();
  }
}

void BikeSkid::placeMark() {
  // A last position at the origin means that no mark has been recorded yet.
  if ((lastSkidMarkPos - engine::Vec3{}).sqrMagnitude() >= 1e-10f) {
    relativePos = lastSkidMarkPos - skidMarkPos;
    rotationToLastSkidmark = engine::Quat::lookRotation(relativePos, engine::Vec3::up());
    engine().instantiate(skidMarkDecal->object(), skidMarkPos, rotationToLastSkidmark);
  }
  lastSkidMarkPos = skidMarkPos;
}

}  // namespace game

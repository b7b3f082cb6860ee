/*
 * Turns a wheel's ground contact into skid-mark points. onStart looks up the car, its body and the
 * shared mark manager once; each physics step then reads the hit and the velocity and hands them
 * to watch. The index kept in lastSkidmark links one step's point to the next for as long as the
 * slide goes on without a break.
 */
#include "game/traffic/saic_wheel_collider.h"

#include <cmath>

#include "game/traffic/saic_skidmarks.h"

namespace game {

namespace {

constexpr float kForwardSlipStart = 0.5f;
constexpr float kMinSpeed = 1;  // m/s

}  // namespace

void SAICWheelCollider::describe(engine::TypeBuilder<SAICWheelCollider>& t) {
  t.field("startSlipValue", &SAICWheelCollider::startSlipValue)
      .property("carController", &SAICWheelCollider::carController)
      .property("carRigid", &SAICWheelCollider::carRigid)
      .property("skidmarks", &SAICWheelCollider::skidmarks)
      .property("lastSkidmark", &SAICWheelCollider::lastSkidmark)
      .property("wheelCollider", &SAICWheelCollider::wheelCollider)
      .property("wheelSlipAmountSideways", &SAICWheelCollider::wheelSlipAmountSideways)
      .property("wheelSlipAmountForward", &SAICWheelCollider::wheelSlipAmountForward);
}

void SAICWheelCollider::onStart() {
  wheelCollider = object().getComponent<engine::WheelCollider>();
  carController = object().getComponentInParent<sdk::city::SAICSmartAICar>();
  // The body is taken from the controller's object, not the wheel's; with no controller it stays
  // null.
  carRigid = carController ? carController->object().getComponent<engine::RigidBody>() : nullptr;
  // The manager names itself on creation; a scene search is the way when it did not.
  SAICSkidmarks* manager = engine().instance<SAICSkidmarks>();
  if (!manager || !manager->object().activeInHierarchy()) manager = engine().findFirst<SAICSkidmarks>();
  if (!manager) {
    engine().log().info(
        "SAICWheelCollider: no skid-mark manager (SAICSkidmarks) was found in the scene, so skid marks will not be "
        "drawn; drag the skid-mark manager's template object from the templates folder into the scene");
    return;
  }
  skidmarks = manager;
}

void SAICWheelCollider::onPhysicsStep() {
  if (!skidmarks) return;
  engine::WheelHit hit;
  if (engine::WheelCollider* wheel = wheelCollider.get()) wheel->getGroundHit(hit);
  // Without a body the velocity is zero, which fails the speed test in watch, so no mark is laid.
  const engine::RigidBody* body = carRigid.get();
  watch(hit, body ? body->velocity() : engine::Vec3{});
}

void SAICWheelCollider::watch(const engine::WheelHit& hit, engine::Vec3 velocity) {
  SAICSkidmarks* manager = skidmarks.get();
  if (!manager) return;
  wheelSlipAmountSideways = std::fabs(hit.sidewaysSlip);
  wheelSlipAmountForward = std::fabs(hit.forwardSlip);
  if ((wheelSlipAmountForward > kForwardSlipStart || wheelSlipAmountSideways > startSlipValue) &&
      velocity.magnitude() > kMinSpeed) {
    // The point is put two steps of travel ahead of the contact: at 10 m/s with a 0.02 s step, 0.4
    // m. Forward slip 1 and sideways slip 0.4 give an intensity of 0.4 + 0.2 = 0.6; AddSkidMark
    // caps it at 1.
    const float step = engine().time().fixedStep();
    lastSkidmark = manager->AddSkidMark(hit.point + velocity * (2 * step), hit.normal,
                                        wheelSlipAmountForward / 2.5f + wheelSlipAmountSideways * 0.5f, lastSkidmark);
  } else {
    // -1 makes the next slide start a new strip rather than join this one across the gap.
    lastSkidmark = -1;
  }
}

}  // namespace game

/*
 * Reads the bike's body, pose and wheel colliders each frame and writes them into text labels. The
 * objects are looked up by name once at start, so renaming one in the scene breaks its line. Their
 * components are fetched again on each use, and a missing one throws an error that names the
 * object.
 */
#include "game/bike/motor_details.h"

#include "engine/core/format.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"

namespace game {

namespace {

engine::Text& label(const engine::Ref<engine::Object>& o) {
  engine::Text* text = o->getComponent<engine::Text>();
  if (!text) throw engine::MissingReference(o->path() + " has no text label");
  return *text;
}

engine::WheelCollider& wheel(const engine::Ref<engine::Object>& o) {
  engine::WheelCollider* w = o->getComponent<engine::WheelCollider>();
  if (!w) throw engine::MissingReference(o->path() + " has no wheel collider");
  return *w;
}

engine::Color redPast(bool over) { return over ? engine::Color{1, 0, 0, 1} : engine::Color{1, 1, 1, 1}; }

}  // namespace

void MotorDetails::onStart() {
  motorbikeController = engine().findFirst<MotorbikeController>();
  t1 = engine().find("Velocity");
  t2 = engine().find("Lean");
  t3 = engine().find("Omega");
  t4 = engine().find("Steer");
  t5 = engine().find("Rear");
  c1 = engine().find("/MotorcycleWRider/WheelHolderForward/WCollider");
  c2 = engine().find("/MotorcycleWRider/WheelHolderBack/WCollider");
}

void MotorDetails::onFrame() {
  MotorbikeController& bike = *motorbikeController;
  engine::RigidBody* body = bike.object().getComponent<engine::RigidBody>();
  if (!body) throw engine::MissingReference(bike.object().path() + " has no rigid body");

  const float v = 2 * body->velocity().magnitude();
  engine::Text& velocity = label(t1);
  velocity.text = "Velocity [Km/h] : " + engine::formatGeneral(v);
  // The limit applies to the doubled value, so the text turns red once the body's speed passes 45.
  velocity.color = redPast(v > 90);

  const float z = bike.transform().eulerAngles().z;
  // Angles from 180 up become negative, so that both sides compare alike: 350 reads as -10, and
  // 315 as -45, which is red.
  const float lean = z < 180 ? z : z - 360;
  engine::Text& leanText = label(t2);
  leanText.text = "Lean Angle [deg] : " + engine::formatGeneral(lean);
  leanText.color = redPast(lean > 40 || lean < -40);

  label(t3).text = "Control ω [rad⋅s−1] : " + engine::formatGeneral(bike.controlAngle);
  label(t4).text = "Steer Angle [deg] : " + engine::formatGeneral(wheel(c1).steerAngle);

  // Fills hit in place, so it must run before the force is read.
  wheel(c2).getGroundHit(hit);
  label(t5).text = "Rear Grip Force [N] : " + engine::formatGeneral(hit.force);
}

}  // namespace game

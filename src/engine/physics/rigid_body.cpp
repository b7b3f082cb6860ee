/*
 * Stores a body's settings and passes changes on to the Bullet body behind it while there is one.
 * Most calls go through live(), which places pending work and gives that body, or null while it is
 * not simulated. Settings are stored before live() is called, so a body placed by that very call
 * can already be built from the new values. Velocities have two homes: Bullet's body while
 * simulated, velocity_ and angularVelocity_ otherwise. Changes that Bullet fixes on adding a body
 * take it out of the world and put it back.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/physics/body_control.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::kMinMass;
using physics_detail::toBt;
using physics_detail::toVec3;

namespace {

// Undoes a per-axis scale. An axis scaled to almost nothing keeps its value instead of dividing by
// zero: (2, 3, 4) by (2, 0, 4) gives (1, 3, 1).
Vec3 unscale(Vec3 v, Vec3 s) {
  auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
  return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}
}  // namespace

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.field("mass", &RigidBody::mass_);
  t.field("drag", &RigidBody::drag_);
  t.field("angularDrag", &RigidBody::angularDrag_);
  t.field("useGravity", &RigidBody::useGravity_);
  t.field("isKinematic", &RigidBody::isKinematic_);
  t.field("interpolate", &RigidBody::interpolate_);
  t.field("centerOfMass", &RigidBody::centerOfMass_);
  t.field("continuousCollision", &RigidBody::continuous_);
  t.field("detectTriggers", &RigidBody::detectTriggers_);
  t.field("sleepLinearThreshold", &RigidBody::sleepLinear_);
  t.field("sleepAngularThreshold", &RigidBody::sleepAngular_);
  // Registered through its getter alone, unlike the members above, which are registered by
  // pointer.
  t.property("solidToBodies", &RigidBody::solidToBodies);
}

RigidBody::~RigidBody() {
  if (binding_.world) binding_.world->removeBody(*this);
}

void RigidBody::onEnable() {
  // Without a physics world the body simply stays unbound, and the setters only store their
  // values.
  if (PhysicsWorld* world = physics(engine())) world->addBody(*this);
}

void RigidBody::onDisable() {
  if (binding_.world) binding_.world->removeBody(*this);
  // A body that comes back starts at rest.
  velocity_ = angularVelocity_ = {};
}

btRigidBody* RigidBody::live() const {
  if (!binding_.world) return nullptr;
  // Flush before reading the record, since placing pending work can change it. Even plain getters
  // such as velocity() therefore may trigger that work.
  binding_.world->flush();
  const physics_detail::BodyRecord* rec = binding_.record;
  return rec && rec->inWorld ? rec->body.get() : nullptr;
}

void RigidBody::setMass(float kg) {
  // std::max would let a NaN through, so a mass that is not finite is ignored and the old one
  // stays.
  if (std::isfinite(kg)) mass_ = std::max(kg, kMinMass);
  if (live()) physics_detail::applyMassProperties(*binding_.record, toBt(binding_.world->gravity()));
}

void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  if (btRigidBody* b = live()) {
    physics_detail::applyMassProperties(*binding_.record, toBt(binding_.world->gravity()));
    // A sleeping body is not moved by gravity, so it has to be woken to notice the switch.
    b->activate(true);
  }
}

void RigidBody::setKinematic(bool on) {
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  btRigidBody* b = live();
  if (!b) return;
  // Bullet fixes a body's broadphase group when it is added: a body switched between kinematic and
  // dynamic in place would stop meeting static geometry. Take it out and put it back.
  physics_detail::BodyRecord& rec = *binding_.record;
  physics_detail::removeFromWorld(rec);
  physics_detail::applyMassProperties(rec, toBt(binding_.world->gravity()));
  physics_detail::configureContinuous(rec);
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  // Bullet derives a kinematic body's velocity from the gap between its interpolation and world
  // transforms. Making them equal keeps an old gap from being read as sudden motion.
  b->setInterpolationWorldTransform(b->getWorldTransform());
  b->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  b->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  b->clearForces();
  physics_detail::addToWorld(rec);
  if (!on) b->activate(true);
}

void RigidBody::setSolidToBodies(bool on) {
  if (solidToBodies_ == on) return;
  solidToBodies_ = on;
  if (!live()) return;
  // The broadphase keeps the filter a body was added with: take it out and put it back.
  physics_detail::BodyRecord& rec = *binding_.record;
  physics_detail::removeFromWorld(rec);
  physics_detail::addToWorld(rec);
  // Asleep, the body would stay where it rests, even if what held it up no longer does.
  rec.body->activate(true);
}

void RigidBody::setDetectTriggers(bool on) {
  if (detectTriggers_ == on) return;
  detectTriggers_ = on;
  if (!live()) return;
  physics_detail::BodyRecord& rec = *binding_.record;
  physics_detail::removeFromWorld(rec);
  physics_detail::addToWorld(rec);
  rec.body->activate(true);
}

void RigidBody::setSleepThresholds(float linear, float angular) {
  sleepLinear_ = std::max(linear, 0.0f);
  sleepAngular_ = std::max(angular, 0.0f);
  if (btRigidBody* b = live()) b->setSleepingThresholds(sleepLinear_, sleepAngular_);
}

void RigidBody::setContinuousCollision(bool on) {
  continuous_ = on;
  if (live()) physics_detail::configureContinuous(*binding_.record);
}

// While simulated, only Bullet's value is current: setVelocity() leaves velocity_ untouched then,
// so the field must not be read directly.
Vec3 RigidBody::velocity() const {
  const btRigidBody* b = live();
  return b ? toVec3(b->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  if (btRigidBody* b = live()) {
    b->setLinearVelocity(toBt(v));
    b->activate(true);
  } else {
    velocity_ = v;
  }
}

Vec3 RigidBody::angularVelocity() const {
  const btRigidBody* b = live();
  return b ? toVec3(b->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (btRigidBody* b = live()) {
    b->setAngularVelocity(toBt(w));
    b->activate(true);
  } else {
    angularVelocity_ = w;
  }
}

Vec3 RigidBody::pointVelocity(Vec3 worldPoint) const {
  // Bullet wants the offset from the centre of mass in world axes, not the point itself.
  if (const btRigidBody* b = live())
    return toVec3(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
  // The same sum by hand, v + ω × r: at rest but turning at (0, 2, 0), a point offset by (1, 0, 0)
  // moves at (0, 0, -2).
  return velocity_ + cross(angularVelocity_, worldPoint - worldCenterOfMass());
}

Vec3 RigidBody::centerOfMass() const {
  if (centerOfMass_.set) return centerOfMass_.value;
  // Called only to flush, so that autoCenter is up to date. The record is then used even if the
  // body is not in the world; with no record the answer is the object's origin.
  live();
  return binding_.record ? unscale(binding_.record->autoCenter, transform().lossyScale()) : Vec3{};
}

void RigidBody::setCenterOfMass(Vec3 local) {
  centerOfMass_ = {true, local};
  // The record keeps its centre with the object's scale applied, the reverse of centerOfMass(): a
  // local (0, -0.5, 0) at scale 2 is passed as (0, -1, 0). resetCenterOfMass() passes autoCenter
  // as it is, because it is already scaled.
  if (live())
    physics_detail::moveCenterOfMass(*binding_.record, scale(local, transform().lossyScale()),
                                     toBt(binding_.world->gravity()));
}

void RigidBody::resetCenterOfMass() {
  centerOfMass_ = {};
  if (live())
    physics_detail::moveCenterOfMass(*binding_.record, binding_.record->autoCenter, toBt(binding_.world->gravity()));
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (const btRigidBody* b = live()) return toVec3(b->getCenterOfMassPosition());
  return transform().transformPoint(centerOfMass());
}

Vec3 RigidBody::inertiaTensor() const {
  if (live()) return binding_.record->appliedInertia;
  if (inertiaWritten_) return inertia_;
  // A rough figure from the mass alone, whatever the shape: 10 kg gives 1 kg·m² on each axis.
  return Vec3{0.1f, 0.1f, 0.1f} * mass_;
}

void RigidBody::setInertiaTensor(Vec3 diagonal) {
  inertiaWritten_ = true;
  inertia_ = diagonal;
  if (live()) physics_detail::applyMassProperties(*binding_.record, toBt(binding_.world->gravity()));
}

void RigidBody::resetInertiaTensor() {
  inertiaWritten_ = false;
  if (live()) physics_detail::applyMassProperties(*binding_.record, toBt(binding_.world->gravity()));
}

Vec3 RigidBody::position() const { return transform().position(); }
Quat RigidBody::rotation() const { return transform().rotation(); }

void RigidBody::setPosition(Vec3 p) {
  transform().setPosition(p);
  // The transform must be written first: the world is handed only the body and has to find the new
  // pose there.
  if (binding_.world) binding_.world->teleportInternal(*this);
}

void RigidBody::setRotation(Quat q) {
  transform().setRotation(q);
  if (binding_.world) binding_.world->teleportInternal(*this);
}

void RigidBody::addForce(Vec3 force, ForceMode mode) { applyForce(force, mode, nullptr); }

void RigidBody::addRelativeForce(Vec3 localForce, ForceMode mode) {
  applyForce(transform().rotation() * localForce, mode, nullptr);
}

void RigidBody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  applyForce(force, mode, &worldPoint);
}

void RigidBody::addTorque(Vec3 torque, ForceMode mode) { applyTorque(torque, mode); }

void RigidBody::addRelativeTorque(Vec3 localTorque, ForceMode mode) {
  applyTorque(transform().rotation() * localTorque, mode);
}

void RigidBody::applyForce(Vec3 worldForce, ForceMode mode, const Vec3* worldPoint) {
  if (isKinematic_) return;
  btRigidBody* b = live();
  // The floor is repeated here because mass_ is also registered by pointer in describe(), past
  // setMass(), and is divided by below.
  const float m = std::max(mass_, kMinMass);
  if (!b) {
    // Not simulated yet: only the modes that act at once can change anything.
    if (mode == ForceMode::Impulse) velocity_ += worldForce / m;
    // The point of application is not used before simulation, so an off-centre push adds no spin
    // here.
    if (mode == ForceMode::VelocityChange) velocity_ += worldForce;
    return;
  }
  btVector3 f = toBt(worldForce);
  // Bullet divides by the mass, so these modes multiply by it first: 5 m/s² on 10 kg becomes 50 N.
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= m;
  const btVector3 rel = worldPoint ? toBt(*worldPoint) - b->getCenterOfMassPosition() : btVector3(0, 0, 0);
  // Forces gather until the step; impulses change the velocity at once, so velocity() shows them
  // immediately.
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    if (worldPoint) b->applyForce(f, rel);
    else b->applyCentralForce(f);
  } else {
    if (worldPoint) b->applyImpulse(f, rel);
    else b->applyCentralImpulse(f);
  }
  b->activate(true);
}

void RigidBody::applyTorque(Vec3 worldTorque, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody* b = live();
  if (!b) {
    // An angular impulse would need the inertia to become a speed, so before simulation only a
    // direct change of speed is kept.
    if (mode == ForceMode::VelocityChange) angularVelocity_ += worldTorque;
    return;
  }
  const btVector3 t = toBt(worldTorque);
  // Angular accelerations become torques through the inertia in world axes: R·I·Rᵀ·α.
  auto throughInertia = [&](const btVector3& alpha) {
    const btMatrix3x3& r = b->getWorldTransform().getBasis();
    // The inertia is diagonal only in the body's own axes, hence the turn there and back. With
    // inertia (2, 1, 1) and the body turned 90° about z, α = (0, 3, 0) is (3, 0, 0) locally, (6,
    // 0, 0) after scaling and (0, 6, 0) in the world.
    const btVector3 local = r.transpose() * alpha;
    const Vec3 i = binding_.record->appliedInertia;
    return r * btVector3(local.x() * i.x, local.y() * i.y, local.z() * i.z);
  };
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      b->applyTorque(throughInertia(t));
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + t);
      break;
  }
  b->activate(true);
}

void RigidBody::sleep() {
  if (btRigidBody* b = live()) {
    // Bullet ignores a sleep request in this state, so going on would stop the body yet leave it
    // awake.
    if (b->getActivationState() == DISABLE_DEACTIVATION) return;
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  }
}

void RigidBody::wakeUp() {
  if (btRigidBody* b = live()) b->activate(true);
}

bool RigidBody::isSleeping() const {
  const btRigidBody* b = live();
  // A body that is not simulated counts as awake.
  return b && !b->isActive();
}

void RigidBody::interpolatedPose(float alpha, Vec3& position, Quat& rotation) const {
  // Read without live(), so asking for a pose to draw does not flush. A transform version
  // different from the recorded one means code moved the object since, and blending would smear
  // the jump.
  const physics_detail::BodyRecord* rec = binding_.record;
  const Transform& t = transform();
  // Not simulated, not interpolating, or just moved by code: the transform is the pose.
  if (!interpolate_ || !rec || !rec->inWorld || t.version() != (rec->showing ? rec->shownVersion : rec->version)) {
    position = t.position();
    rotation = t.rotation();
    return;
  }
  // Clamped so the pose never runs past the last step: alpha 0.25 between x = 2 and x = 4 gives
  // 2.5, and 1.3 gives 4.
  const float a = clamp01(alpha);
  position = rec->previousPosition + (rec->currentPosition - rec->previousPosition) * a;
  rotation = slerp(rec->previousRotation, rec->currentRotation, a);
}

}  // namespace engine

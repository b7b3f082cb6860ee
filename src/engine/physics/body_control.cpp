/*
 * Carries a RigidBody's settings over to its Bullet body through the BodyRecord that ties the two
 * together: mass, gravity, collision filter, swept collision, sleeping and centre of mass. Bullet
 * places a body's origin at its centre of mass, so a new centre means shifting the transform,
 * velocity and contact points together. moveCenterOfMass does this and then reapplies the mass
 * properties, and if the shape could not be changed in place it also takes the body out of the
 * world and adds it again.
 */
#include "engine/physics/body_control.h"

#include <algorithm>

#include "engine/physics/body_shapes.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

namespace {
// Bullet reads an inertia of 0 as infinite, which would lock rotation about that axis.
constexpr float kMinInertia = 1e-7f;
}  // namespace

void applyMassProperties(BodyRecord& record, const btVector3& gravity) {
  const RigidBody& rb = *record.owner;
  btRigidBody& b = *record.body;
  // A mass of 0 would make Bullet treat the body as immovable.
  const float mass = std::max(rb.mass(), kMinMass);
  Vec3 inertia = rb.inertiaWrittenInternal()
                     ? rb.writtenInertiaInternal()
                     : shiftedInertia(record.autoUnitInertia * mass, mass, record.autoCenter, record.appliedCenter);
  inertia = {std::max(inertia.x, kMinInertia), std::max(inertia.y, kMinInertia), std::max(inertia.z, kMinInertia)};
  record.appliedInertia = inertia;

  if (rb.isKinematic()) {
    b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.setMassProps(0, btVector3(0, 0, 0));
  } else {
    b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    b.setMassProps(mass, toBt(inertia));
  }
  // setMassProps changes only the local inertia; the world-space tensor has to be refreshed from
  // it.
  b.updateInertiaTensor();
  if (rb.useGravity() && !rb.isKinematic()) {
    b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    // Bullet turns this acceleration into a force using the body's mass, so it has to come after
    // setMassProps.
    b.setGravity(gravity);
  } else {
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
  }
}

void configureContinuous(BodyRecord& record) {
  btRigidBody& b = *record.body;
  // 0 stands for no part seen yet; a body without parts therefore ends up with sweeping switched
  // off.
  float smallest = 0;
  for (const auto& p : record.parts) {
    const float h = p.geometry.minHalfSize();
    smallest = smallest == 0 ? h : std::min(smallest, h);
  }
  if (!record.owner->continuousCollision() || record.owner->isKinematic() || smallest <= 0) {
    // A threshold of 0 disables the sweep in Bullet.
    b.setCcdMotionThreshold(0);
    b.setCcdSweptSphereRadius(0);
    return;
  }
  // Sweep once a step moves the body by more than half its thinnest size, with a sphere that
  // stays inside the shape.
  b.setCcdMotionThreshold(0.5f * smallest);
  // With smallest at 0.2, the threshold is 0.1 and the sphere's radius 0.16.
  b.setCcdSweptSphereRadius(0.8f * smallest);
}

void addToWorld(BodyRecord& record) {
  if (record.inWorld) return;
  const bool kinematic = record.owner->isKinematic();
  int mask = kinematic ? kMaskKinematic : kMaskDynamic;
  if (!record.owner->solidToBodies()) mask &= ~(kGroupDynamic | kGroupKinematic | kGroupBodyTrigger);
  if (!record.owner->detectTriggers()) mask &= ~(kGroupBodyTrigger | kGroupStaticTrigger);
  // The group and mask are handed over here, so later changes to these settings need the body
  // removed and added again.
  record.world->addRigidBody(record.body.get(), kinematic ? kGroupKinematic : kGroupDynamic, mask);
  record.inWorld = true;
  updateSleepMode(record);
}

void removeFromWorld(BodyRecord& record) {
  if (!record.inWorld) return;
  record.world->removeRigidBody(record.body.get());
  record.inWorld = false;
}

void updateSleepMode(BodyRecord& record) {
  btRigidBody& b = *record.body;
  if (record.owner->isKinematic() || !record.wheels.empty()) {
    b.forceActivationState(DISABLE_DEACTIVATION);
  } else if (b.getActivationState() == DISABLE_DEACTIVATION || b.getActivationState() == ISLAND_SLEEPING) {
    // Forced, because Bullet's plain setter refuses to leave DISABLE_DEACTIVATION. Resetting the
    // timer gives the body a full waiting period before it may sleep.
    b.forceActivationState(ACTIVE_TAG);
    b.setDeactivationTime(0);
  }
}

btTransform bodyTransform(const BodyRecord& record, Vec3 position, Quat rotation) {
  // Position (1, 0, 0) without rotation and a centre of (0, 0.5, 0) give the origin (1, 0.5, 0).
  return toBt(position + rotation * record.appliedCenter, rotation);
}

void moveCenterOfMass(BodyRecord& record, Vec3 newCenter, const btVector3& gravity) {
  if (!record.body) {
    record.appliedCenter = newCenter;
    return;
  }
  btRigidBody& b = *record.body;
  const Vec3 delta = newCenter - record.appliedCenter;
  // Game code re-applies the same centre often; a compound would rebuild its contacts for nothing.
  if (delta.sqrMagnitude() < 1e-14f) return;
  const btTransform old = b.getWorldTransform();
  const btVector3 worldDelta = old.getBasis() * toBt(delta);

  const bool inPlace = moveShapeCenter(record, newCenter);
  const bool wasInWorld = record.inWorld;
  if (!inPlace) {
    removeFromWorld(record);
    b.setCollisionShape(record.root.get());
  }

  btTransform moved = old;
  moved.setOrigin(old.getOrigin() + worldDelta);
  b.setWorldTransform(moved);
  // The interpolated pose is shifted as well, or the drawn body would jump by the offset.
  btTransform interpolation = b.getInterpolationWorldTransform();
  interpolation.setOrigin(interpolation.getOrigin() + worldDelta);
  b.setInterpolationWorldTransform(interpolation);
  // Keeps the motion of the body as a whole unchanged: spinning at 2 rad/s about z, a centre moved
  // by 1 along x gains (0, 2, 0).
  b.setLinearVelocity(b.getLinearVelocity() + b.getAngularVelocity().cross(worldDelta));

  // Contact points are stored relative to the body origin, which just moved by delta.
  btDispatcher* dispatcher = record.world->getDispatcher();
  btPersistentManifold** manifolds = dispatcher->getInternalManifoldPointer();
  const btVector3 localDelta = toBt(delta);
  for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
    btPersistentManifold* m = manifolds[i];
    const bool first = m->getBody0() == &b, second = m->getBody1() == &b;
    if (!first && !second) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      btManifoldPoint& pt = m->getContactPoint(k);
      // If the centre rises by 0.1, a contact at local y -0.5 is now at -0.6.
      if (first) pt.m_localPointA -= localDelta;
      if (second) pt.m_localPointB -= localDelta;
    }
  }

  // Follows the move because automatic inertia depends on the applied centre.
  applyMassProperties(record, gravity);
  if (!inPlace) {
    configureContinuous(record);
    if (wasInWorld) addToWorld(record);
  } else if (record.inWorld) {
    record.world->updateSingleAabb(&b);
  }
}

}  // namespace engine::physics_detail

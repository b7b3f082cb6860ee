#pragma once
// Internal to the physics module: operations on a rigid body's Bullet object that both the world
// and the RigidBody component perform.

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

// Mass, inertia, kinematic mode and gravity from the component's settings.
void applyMassProperties(BodyRecord& record, const btVector3& gravity);
// Continuous collision detection from the smallest part, or none.
void configureContinuous(BodyRecord& record);
// Adds the body with the broadphase group of its mode; kinematic bodies and vehicles never sleep.
void addToWorld(BodyRecord& record);
void removeFromWorld(BodyRecord& record);
// Keeps vehicles awake: their suspension acts every step.
void updateSleepMode(BodyRecord& record);
// The Bullet pose (origin at the centre of mass) for an object pose.
btTransform bodyTransform(const BodyRecord& record, Vec3 position, Quat rotation);
// Moves the centre of mass to `newCenter` (object frame, scaled) without jolting the body: the
// origin moves with it, the new centre keeps the velocity it already had (v + ω × Δ), and contact
// points already found are re-expressed about the new origin.
void moveCenterOfMass(BodyRecord& record, Vec3 newCenter, const btVector3& gravity);

}  // namespace engine::physics_detail

#pragma once
// Internal to the physics module: a joint's Bullet constraint between its bodies' Bullet objects.

#include <memory>
#include <vector>

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

// The constraint for `joint` between `own` and `other` (null: the world), with the joint's frames
// placed about each body's centre of mass and its limits set.
std::unique_ptr<btTypedConstraint> makeConstraint(const Joint& joint, BodyRecord& own, BodyRecord* other);

// Puts the own body of a projecting joint back into the joint after a step, if it slipped out by
// more than the joint allows: turned onto the limits about the anchor, moved onto the connected
// anchor, and the relative motion that carries it further out stopped by impulses on both bodies.
// True when it moved the body.
bool projectJoint(const JointRecord& joint);

// The projecting joints among `joints`, each after the joint that moves its connected body, so
// that a correction near the root carries on down a chain.
std::vector<const JointRecord*> projectionOrder(const std::vector<std::unique_ptr<JointRecord>>& joints);

}  // namespace engine::physics_detail

#pragma once
// Internal to the physics module: a joint's Bullet constraint between its bodies' Bullet objects.

#include <memory>

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

// The constraint for `joint` between `own` and `other` (null: the world), with the joint's frames
// placed about each body's centre of mass and its limits set.
std::unique_ptr<btTypedConstraint> makeConstraint(const Joint& joint, BodyRecord& own, BodyRecord* other);

}  // namespace engine::physics_detail

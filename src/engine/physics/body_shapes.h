#pragma once
// Internal to the physics module: turning colliders into Bullet shapes, and the mass properties of
// a rigid body's colliders.
//
// A body's Bullet origin sits at its centre of mass, so its shapes are laid out relative to that
// point. A body made of one collider gets one convex shape with the offset baked into its points
// (Bullet runs continuous collision detection only for convex shapes, and a compound used just to
// offset the centre would silently lose it); several colliders make a compound.

#include <memory>
#include <string>

#include "engine/physics/bullet_bridge.h"

namespace engine {
class Transform;
}

namespace engine::physics_detail {

// The collider's geometry with its pose in `frame`'s axes and units (its own object's frame when
// `frame` is null). False and a reason when the collider cannot make a shape.
bool colliderGeometry(const Collider& collider, const Transform* frame, ColliderGeometry& out, std::string& error);

// A plain shape in the geometry's own frame (its pose is not applied). A non-convex mesh becomes a
// triangle mesh when `allowConcave`, keeping its triangles in `meshOut`.
std::unique_ptr<btCollisionShape> makePlainShape(const ColliderGeometry& g, bool allowConcave,
                                                 std::unique_ptr<btTriangleMesh>& meshOut);

// A convex hull holding the geometry placed at `pose`; rewritable in place by placeHull.
std::unique_ptr<btConvexHullShape> makePlacedHull(const ColliderGeometry& g, const btTransform& pose);
void placeHull(btConvexHullShape& hull, const ColliderGeometry& g, const btTransform& pose);

// Mass properties of the body's parts: the volume-weighted centre and the diagonal inertia per
// kilogram about it, both in the body object's frame.
void partMassProperties(const BodyRecord& record, Vec3& center, Vec3& unitInertia);
// The diagonal inertia about `point` of a mass `mass` whose inertia about its centre `center` is
// `inertiaAtCenter` (parallel axes).
Vec3 shiftedInertia(Vec3 inertiaAtCenter, float mass, Vec3 center, Vec3 point);

// Builds the record's shape from its parts around record.appliedCenter (replacing any old one).
void buildBodyShape(BodyRecord& record);
// Moves the shape so that the body origin sits at `newCenter`, without rebuilding it when the
// shape allows (returns false when the shape had to be rebuilt; the caller then re-registers it).
bool moveShapeCenter(BodyRecord& record, Vec3 newCenter);

}  // namespace engine::physics_detail

#pragma once
// Internal to the physics module: the closest hit along a ray, skipping triggers unless asked and
// everything that moves with one rigid body or is kept apart from it (the wheel rays skip their
// own vehicle and what it does not collide with).

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

class RayQuery : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayQuery(const btVector3& from, const btVector3& to, const RigidBody* ignore, bool hitTriggers)
      : ClosestRayResultCallback(from, to), ignore_(ignore), hitTriggers_(hitTriggers) {
    // Bullet's default ray test against convex shapes is off by up to a centimetre or two.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;
  // Offers an exact hit at `fraction` of the segment on part `part` of `object` (-1: the object's
  // only shape), with the surface normal in world space.
  void offer(const btCollisionObject* object, int part, btScalar fraction, const btVector3& worldNormal);

  const Handle* hitHandle() const { return handleOf(m_collisionObject); }
  // The collider that was hit (a compound body's part, or the object's single collider).
  Collider* hitCollider() const;

 private:
  const RigidBody* ignore_;
  bool hitTriggers_;
  int part_ = -1;
};

// The closest hit of the segment from `from` to `to`, into `query`. Boxes and spheres (also as
// parts of a compound) are intersected exactly: Bullet's convex ray tests lose precision on long
// or large boxes (up to 0.2 m on a 200 m road slab, or missing it outright), which would drop a
// wheel through the street. Other shapes go through Bullet's own test.
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query);

}  // namespace engine::physics_detail

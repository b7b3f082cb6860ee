#pragma once
// Internal to the physics module: the closest hit along a ray, skipping triggers unless asked and
// everything that moves with one rigid body (the wheel rays skip their own vehicle).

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

  const Handle* hitHandle() const { return handleOf(m_collisionObject); }
  // The collider that was hit (a compound body's part, or the object's single collider).
  Collider* hitCollider() const;

 private:
  const RigidBody* ignore_;
  bool hitTriggers_;
  int part_ = -1;
};

}  // namespace engine::physics_detail

#include "engine/physics/ray_query.h"

namespace engine::physics_detail {

bool RayQuery::needsCollision(btBroadphaseProxy* proxy) const {
  const Handle* h = handleOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (!h) return false;
  if (!hitTriggers_ && h->isTrigger()) return false;
  return !(ignore_ && h->body == ignore_);
}

btScalar RayQuery::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) {
  // Bullet calls this only for hits nearer than the best so far; for a compound the part index
  // arrives as the "triangle" index.
  part_ = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
  return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
}

Collider* RayQuery::hitCollider() const {
  const Handle* h = hitHandle();
  return h ? h->colliderAt(part_) : nullptr;
}

}  // namespace engine::physics_detail

#pragma once
// Internal to the physics module: the closest hit along a ray, skipping triggers unless asked and
// everything that moves with one rigid body or is kept apart from it (the wheel rays skip their
// own vehicle and what it does not collide with). Bodies
// that are not solid to other bodies are never hit.

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <vector>

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

class RayQuery : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayQuery(const btVector3& from, const btVector3& to, const RigidBody* ignore, bool hitTriggers)
      : ClosestRayResultCallback(from, to), ignore_(ignore), hitTriggers_(hitTriggers) {
    // Bullet's default ray test against convex shapes is off by up to a centimetre or two.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  // Static geometry (and triggers, when asked) only: the wheels of a body that is not solid to
  // other bodies stand on nothing that moves.
  void skipBodies() { skipBodies_ = true; }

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
  bool skipBodies_ = false;
  int part_ = -1;
};

// The closest hit of the segment from `from` to `to`, into `query`. Boxes and spheres (also as
// parts of a compound) are intersected exactly: Bullet's convex ray tests lose precision on long
// or large boxes (up to 0.2 m on a 200 m road slab, or missing it outright), which would drop a
// wheel through the street. Other shapes go through Bullet's own test.
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query);

// The same against a list of candidates gathered beforehand (every object whose bounds the
// segment may cross, and that the query takes); candidates whose bounds the segment misses are
// passed over, so a list gathered for a larger box gives the same hit.
void castRayAmong(const std::vector<btCollisionObject*>& candidates, const btVector3& from, const btVector3& to,
                  RayQuery& query);

// Collects, into `out`, the leaves of one of the broadphase's trees whose bounds overlap the box
// and that `keep` accepts.
template <class Keep>
void collectInBox(const btDbvt& tree, const btVector3& lo, const btVector3& hi, Keep keep,
                  std::vector<btCollisionObject*>& out) {
  struct Collector : btDbvt::ICollide {
    Keep& keep;
    std::vector<btCollisionObject*>& out;
    Collector(Keep& k, std::vector<btCollisionObject*>& o) : keep(k), out(o) {}
    void Process(const btDbvtNode* leaf) override {
      auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (keep(proxy, object)) out.push_back(object);
    }
  } collector(keep, out);
  if (tree.m_root) tree.collideTV(tree.m_root, btDbvtVolume::FromMM(lo, hi), collector);
}

}  // namespace engine::physics_detail

#pragma once
// Internal to the physics module: Bullet's discrete dynamics world with two additions.
//  - Bullet clamps the motion of fast bodies against what they would pass through (continuous
//    collision detection) only when their shape is convex, and sweeps a sphere at the centre of
//    mass; here convex bodies sweep their own shape and compound bodies get the clamp too.
//  - Broadphase pairs follow the filter groups of bullet_bridge.h; the parts of one body (its
//    shape and the triggers riding on it) never pair with each other, nor do bodies kept apart.

#include "engine/physics/bullet_bridge.h"

namespace engine::physics_detail {

class OverlapFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar timeStep) override;
  // Bullet's predictive contacts come from a sphere swept at each body's centre of mass: under a
  // bike that sphere runs inside the road and catches on its edges. Sweeping the shape itself
  // (integrateTransforms) replaces them.
  void createPredictiveContacts(btScalar) override {}

 private:
  // Whether a step moves the body far enough to need its sweep.
  bool needsClamp(btRigidBody& body, btScalar timeStep) const;
  // Moves a fast body only as far as its sweep is free.
  void clampMotion(btRigidBody& body, btScalar timeStep);

  btAlignedObjectArray<btRigidBody*> unclamped_;
  btAlignedObjectArray<btRigidBody*> clamped_;
};

}  // namespace engine::physics_detail

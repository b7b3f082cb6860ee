#include "engine/physics/dynamics_world.h"

namespace engine::physics_detail {

namespace {

// The first solid object, other than the moving body and what rides on it, that a sphere swept
// along the body's step moves into.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  SweepCallback(const btCollisionObject& self, const btVector3& from, const btVector3& to, btScalar allowed)
      : ClosestConvexResultCallback(from, to), self_(self), allowedPenetration_(allowed) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == &self_ || !other->hasContactResponse() || !self_.checkCollideWith(other)) return false;
    const Handle* a = handleOf(&self_);
    const Handle* b = handleOf(other);
    if (a && b && a->body && a->body == b->body) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Sliding along or leaving a surface is no reason to stop the body.
    if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration_) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

 private:
  const btCollisionObject& self_;
  btScalar allowedPenetration_;
};

}  // namespace

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
      !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
  // Bodies kept apart (or joined) make no pair at all: a pair would also tie them into one
  // simulation island, and a rag doll lying beside a bike that never sleeps would never sleep.
  if (oa && ob && (!oa->checkCollideWith(ob) || !ob->checkCollideWith(oa))) return false;
  const Handle* ha = handleOf(oa);
  const Handle* hb = handleOf(ob);
  return !(ha && hb && ha->body && ha->body == hb->body);
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
  unclamped_.resize(0);
  clamped_.resize(0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    const btCollisionShape* shape = body->getCollisionShape();
    if ((shape->isCompound() || shape->isConvex()) && needsClamp(*body, timeStep)) clamped_.push_back(body);
    else unclamped_.push_back(body);
  }
  // Everything else moves first, so that a fast body is swept against where the bodies it may
  // meet stand at the end of the step. Stopped against where they stood, it would be left a step's
  // travel of theirs short of a body moving away: too far for a contact, so nothing would ever
  // take the speed it no longer has.
  if (unclamped_.size() > 0) integrateTransformsInternal(&unclamped_[0], unclamped_.size(), timeStep);
  for (int i = 0; i < clamped_.size(); ++i) clampMotion(*clamped_[i], timeStep);
}

bool DynamicsWorld::needsClamp(btRigidBody& body, btScalar timeStep) const {
  if (!body.isActive() || body.isStaticOrKinematicObject()) return false;
  if (!getDispatchInfo().m_useContinuous || body.getCcdSquareMotionThreshold() <= 0) return false;
  btTransform predicted;
  body.predictIntegratedTransform(timeStep, predicted);
  return (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2() > body.getCcdSquareMotionThreshold();
}

void DynamicsWorld::clampMotion(btRigidBody& body, btScalar timeStep) {
  btTransform predicted;
  body.predictIntegratedTransform(timeStep, predicted);
  const btVector3 from = body.getWorldTransform().getOrigin();

  // A convex body sweeps its own shape, not a sphere at its centre of mass: a long body, or one
  // whose centre of mass lies outside its shape (a bike hanging its centre below the road), would
  // otherwise meet a thin wall only once it is half through, and Bullet's own sphere would catch
  // on the road under a bike. A compound body sweeps its swept sphere.
  SweepCallback sweep(body, from, predicted.getOrigin(), getDispatchInfo().m_allowedCcdPenetration);
  sweep.m_collisionFilterGroup = body.getBroadphaseProxy()->m_collisionFilterGroup;
  sweep.m_collisionFilterMask = body.getBroadphaseProxy()->m_collisionFilterMask;
  btTransform to = predicted;
  to.setBasis(body.getWorldTransform().getBasis());
  btSphereShape sphere(body.getCcdSweptSphereRadius());
  const btConvexShape* swept =
      body.getCollisionShape()->isConvex() ? static_cast<const btConvexShape*>(body.getCollisionShape()) : &sphere;
  convexSweepTest(swept, body.getWorldTransform(), to, sweep);
  if (sweep.hasHit() && sweep.m_closestHitFraction < 1) {
    // Stop where the sweep met the obstacle; the contact itself is resolved on the next step.
    body.setHitFraction(sweep.m_closestHitFraction);
    body.predictIntegratedTransform(timeStep * sweep.m_closestHitFraction, predicted);
    body.setHitFraction(0);
  }
  body.proceedToTransform(predicted);
}

}  // namespace engine::physics_detail

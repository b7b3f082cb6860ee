#include "engine/physics/dynamics_world.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

// How closely a contact's normal must match the sweep's for the two to be one surface.
constexpr btScalar kSameSurfaceCos = 0.9f;
// A sweep that stops the body within this share of its step holds it where it stands.
constexpr btScalar kHeldFraction = 0.01f;

// Whether the body already touches `other` on the surface the sweep met, at `normal` (pointing out
// of `other`): the solver has had that contact this step.
bool touchingAlong(btCollisionObject& self, btCollisionObject& other, const btVector3& normal,
                   btOverlappingPairCache& pairs) {
  btBroadphasePair* pair = pairs.findPair(self.getBroadphaseHandle(), other.getBroadphaseHandle());
  if (!pair || !pair->m_algorithm) return false;
  btManifoldArray manifolds;
  pair->m_algorithm->getAllContactManifolds(manifolds);
  for (int i = 0; i < manifolds.size(); ++i) {
    const btPersistentManifold& m = *manifolds[i];
    const btScalar side = m.getBody0() == &self ? 1 : -1;  // the manifold's normal points at its first body
    for (int k = 0; k < m.getNumContacts(); ++k) {
      const btManifoldPoint& p = m.getContactPoint(k);
      if (p.getDistance() <= m.getContactBreakingThreshold() && side * p.m_normalWorldOnB.dot(normal) > kSameSurfaceCos)
        return true;
    }
  }
  return false;
}

// Takes from the body's velocity what still closes in on `other` along `normal`, and as much of its
// spin as turns it away from the surface about `point`: the point keeps the normal speed the
// solver left it, and the body slides and turns on with the rest.
void stopApproach(btRigidBody& body, const btCollisionObject& other, const btVector3& point, const btVector3& normal) {
  btVector3 otherVelocity(0, 0, 0);
  if (const btRigidBody* o = btRigidBody::upcast(&other))
    otherVelocity = o->getVelocityInLocalPoint(point - o->getCenterOfMassPosition());
  const btScalar closing = (body.getLinearVelocity() - otherVelocity).dot(normal);
  if (closing >= 0) return;
  body.setLinearVelocity(body.getLinearVelocity() - closing * normal);
  const btVector3 lever = (point - body.getCenterOfMassPosition()).cross(normal);
  const btScalar away = body.getAngularVelocity().dot(lever);  // the point's normal speed from the spin
  if (lever.length2() > SIMD_EPSILON && away > 0)
    body.setAngularVelocity(body.getAngularVelocity() - (std::min(away, -closing) / lever.length2()) * lever);
}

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
    // Where the body already touches that surface the solver has had its step, and what it left
    // closing in comes of a turn about the contact (a corner hit spins the body) that a sweep
    // along a straight line cannot follow: held here, the body would keep that speed for good.
    body.setHitFraction(sweep.m_closestHitFraction);
    body.predictIntegratedTransform(timeStep * sweep.m_closestHitFraction, predicted);
    body.setHitFraction(0);
    if (sweep.m_closestHitFraction <= kHeldFraction &&
        touchingAlong(body, *const_cast<btCollisionObject*>(sweep.m_hitCollisionObject), sweep.m_hitNormalWorld,
                      *getBroadphase()->getOverlappingPairCache()))
      stopApproach(body, *sweep.m_hitCollisionObject, sweep.m_hitPointWorld, sweep.m_hitNormalWorld);
  }
  body.proceedToTransform(predicted);
}

}  // namespace engine::physics_detail

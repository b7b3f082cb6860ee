/*
 * Finds the nearest collider along a segment. castRay collects candidates from Bullet's
 * broadphase, while castRayAmong starts from a list the caller supplies; both hand them to
 * testCandidates. Boxes, spheres and compounds built only from those are intersected by direct
 * formulas, and other shapes go through Bullet's own ray test. Both routes report to the same
 * RayQuery, whose closest fraction shrinks with each accepted hit, so candidates may come in any
 * order. hitCollider then turns the winning object and part into a collider.
 */
#include "engine/physics/ray_query.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <cmath>
#include <vector>

#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

bool RayQuery::needsCollision(btBroadphaseProxy* proxy) const {
  const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const Handle* h = handleOf(object);
  if (!h) return false;
  if (!hitTriggers_ && h->isTrigger()) return false;
  // Objects without a body, such as static colliders, pass this test, so skipBodies_ leaves only
  // those to be hit.
  if (h->body && (skipBodies_ || !h->body->solidToBodies())) return false;
  if (!ignore_) return true;
  if (h->body == ignore_) return false;
  // Nor what that body is kept apart from: a bike's wheels do not stand on its fallen rider.
  const BodyRecord* rec = ignore_->bindingInternal().record;
  // The record or its Bullet body can be null; then there are no kept-apart pairs to consult and
  // the object stays eligible.
  return !(rec && rec->body && !rec->body->checkCollideWith(object));
}

// Overwrites part_ without comparing fractions, so a caller must already have ruled out farther
// hits, as offer does.
btScalar RayQuery::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) {
  // Bullet calls this only for hits nearer than the best so far; for a compound the part index
  // arrives as the "triangle" index.
  part_ = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
  // The base class stores the object and normal and lowers m_closestHitFraction, which later hits
  // must beat.
  return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
}

void RayQuery::offer(const btCollisionObject* object, int part, btScalar fraction, const btVector3& worldNormal) {
  // On a tie the first hit stays: with a best of 0.4, another 0.4 is dropped, while 0.3 replaces
  // it.
  if (fraction >= m_closestHitFraction) return;
  btCollisionWorld::LocalShapeInfo info;
  info.m_shapePart = 0;
  info.m_triangleIndex = part;
  btCollisionWorld::LocalRayResult result(object, part >= 0 ? &info : nullptr, worldNormal, fraction);
  addSingleResult(result, true);
}

namespace {

// Candidates from the broadphase: every object whose bounds the segment crosses.
class Candidates : public btBroadphaseRayCallback {
 public:
  Candidates(const btVector3& from, const btVector3& to, const RayQuery& query) : query_(query) {
    btVector3 dir = to - from;
    const btScalar len = dir.length();
    if (len > 0) dir /= len;
    for (int i = 0; i < 3; ++i) {
      // A zero component gets a huge inverse instead of a division by zero.
      m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    // The direction was made unit length, so the broadphase measures this limit as a distance, not
    // as a fraction.
    m_lambda_max = len;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if (query_.needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
      objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    // Proxies do not arrive sorted by distance, so the search goes on after a match.
    return true;
  }
  std::vector<btCollisionObject*> objects;

 private:
  const RayQuery& query_;
};

// Exact segment against a box centred at the origin of `pose`; fraction in [0, 1] and the
// entry face's normal. A segment that starts inside the box does not hit it.
bool boxHit(const btTransform& pose, const btVector3& half, const btVector3& from, const btVector3& to,
            btScalar& fraction, btVector3& normal) {
  // Works in the box's own axes, cutting the segment by one pair of faces at a time. With half
  // extent 1 and x running from -3 to 3, d is 6, t0 is 2/6 and t1 is 4/6, so the hit is at
  // fraction 1/3 with normal -x.
  const btTransform inv = pose.inverse();
  const btVector3 o = inv(from);
  const btVector3 d = inv.getBasis() * (to - from);
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces, the segment lies between them for its whole length or not at
    // all, and dividing by d would be meaningless.
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
    btScalar s = -1;  // entering through the -i face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    // Also rejects boxes behind the start, where leave is negative, and beyond the end, where
    // enter would exceed 1.
    if (enter > leave) return false;
  }
  // A start exactly on the entry face counts as inside too, since t0 is then 0 and does not exceed
  // enter.
  if (axis < 0) return false;  // starts inside
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = pose.getBasis() * n;
  fraction = enter;
  return true;
}

bool sphereHit(const btTransform& pose, btScalar radius, const btVector3& from, const btVector3& to, btScalar& fraction,
               btVector3& normal) {
  const btVector3 c = pose.getOrigin();
  const btVector3 d = to - from, m = from - c;
  // Coefficients of a*t*t + 2*b*t + k = 0. For radius 1 at the origin and x from -3 to 3, a is 36,
  // b is -18 and k is 8, so disc is 36 and t is (18 - 6) / 36 = 1/3.
  const btScalar a = d.dot(d), b = m.dot(d), k = m.dot(m) - radius * radius;
  if (a <= 0 || k <= 0) return false;  // no length, or starts inside
  const btScalar disc = b * b - a * k;
  if (disc < 0) return false;
  const btScalar t = (-b - std::sqrt(disc)) / a;
  if (t < 0 || t > 1) return false;
  fraction = t;
  normal = (from + d * t - c).normalized();
  return true;
}

// Tests one shape at `pose`; returns false when the shape is not one of the exact kinds.
bool exactShape(const btCollisionShape* shape, const btTransform& pose, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
  // False also means a plain miss, so callers ask isExactKind first to tell a miss from a shape
  // that needs Bullet's test.
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return boxHit(pose, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from, to, fraction,
                    normal);
    case SPHERE_SHAPE_PROXYTYPE:
      return sphereHit(pose, static_cast<const btSphereShape*>(shape)->getRadius(), from, to, fraction, normal);
    default:
      return false;
  }
}

// Must match the cases in exactShape: a kind accepted here but not handled there would never be
// hit.
bool isExactKind(const btCollisionShape* shape) {
  const int t = shape->getShapeType();
  return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE;
}

// Tests the candidates (each already known to be crossed by the segment's bounds test) exactly.
void testCandidates(btCollisionObject* const* objects, size_t count, const btVector3& from, const btVector3& to,
                    RayQuery& query, bool checkBounds) {
  btTransform rayFrom, rayTo;
  rayFrom.setIdentity();
  rayFrom.setOrigin(from);
  rayTo.setIdentity();
  rayTo.setOrigin(to);
  btVector3 dir = to - from;
  const btScalar len = dir.length();
  if (len > 0) dir /= len;
  btVector3 inverse;
  unsigned signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    signs[i] = inverse[i] < 0;
  }
  for (size_t k = 0; k < count; ++k) {
    btCollisionObject* obj = objects[k];
    if (checkBounds) {
      const btBroadphaseProxy* proxy = obj->getBroadphaseHandle();
      // An object without a broadphase proxy has no bounds to test and is skipped.
      if (!proxy) continue;
      const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
      btScalar lambda = 0;
      if (!btRayAabb2(from, inverse, signs, bounds, lambda, 0, len)) continue;
    }
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& pose = obj->getWorldTransform();
    btScalar fraction = 1;
    btVector3 normal;
    if (isExactKind(shape)) {
      if (exactShape(shape, pose, from, to, fraction, normal)) query.offer(obj, -1, fraction, normal);
      continue;
    }
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      bool allExact = true;
      for (int i = 0; i < compound->getNumChildShapes() && allExact; ++i)
        allExact = isExactKind(compound->getChildShape(i));
      // One child of another kind sends the whole compound to Bullet's test, so its parts are
      // never split between the two routes.
      if (allExact) {
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
          if (exactShape(compound->getChildShape(i), pose * compound->getChildTransform(i), from, to, fraction, normal))
            query.offer(obj, i, fraction, normal);
        }
        continue;
      }
    }
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, obj, shape, pose, query);
  }
}

}  // namespace

void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayQuery& query) {
  Candidates candidates(from, to, query);
  world.getBroadphase()->rayTest(from, to, candidates);
  testCandidates(candidates.objects.data(), candidates.objects.size(), from, to, query, false);
}

// needsCollision is not consulted on this path, so whatever is in the list can be hit; only the
// bounds are checked first.
void castRayAmong(const std::vector<btCollisionObject*>& candidates, const btVector3& from, const btVector3& to,
                  RayQuery& query) {
  testCandidates(candidates.data(), candidates.size(), from, to, query, true);
}

Collider* RayQuery::hitCollider() const {
  const Handle* h = hitHandle();
  return h ? h->colliderAt(part_) : nullptr;
}

}  // namespace engine::physics_detail

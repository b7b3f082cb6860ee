#include "engine/physics/joint_constraints.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

namespace {

// Bullet's frames: a hinge turns about the frame's z axis, a cone's twist axis is its x axis.
enum class Layout { Hinge, Cone };

btMatrix3x3 basis(Vec3 axis, Vec3 secondary, Layout layout) {
  Vec3 a = axis.normalized();
  if (a.sqrMagnitude() < 0.5f) a = Vec3::right();
  Vec3 s = secondary - a * dot(secondary, a);
  if (s.sqrMagnitude() < 1e-8f) s = std::fabs(a.y) < 0.9f ? Vec3::up() - a * a.y : Vec3::forward() - a * a.z;
  s = s.normalized();
  const Vec3 t = cross(a, s);
  const Vec3 x = layout == Layout::Hinge ? s : a;
  const Vec3 y = layout == Layout::Hinge ? t : s;
  const Vec3 z = layout == Layout::Hinge ? a : t;
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// A frame given in an object's local space, moved to the Bullet body's origin at its centre of
// mass (object frame, scaled).
btTransform inBody(const Transform& object, const BodyRecord& rec, Vec3 anchor, const btMatrix3x3& b) {
  return btTransform(b, toBt(scale(anchor, object.lossyScale()) - rec.appliedCenter));
}

// A frame given in the joint's own object space, moved into its body's object space.
void toBodySpace(const Joint& joint, const Transform& body, Vec3& anchor, Vec3& axis, Vec3& secondary) {
  const Transform& own = joint.transform();
  if (&own == &body) return;
  anchor = body.inverseTransformPoint(own.transformPoint(anchor));
  axis = body.inverseTransformDirection(own.transformDirection(axis));
  secondary = body.inverseTransformDirection(own.transformDirection(secondary));
}

// An angle in radians brought into (-pi, pi].
btScalar wrap(btScalar a) {
  a = std::fmod(a + SIMD_PI, SIMD_2_PI);
  if (a <= 0) a += SIMD_2_PI;
  return a - SIMD_PI;
}

// The limit nearer round the circle to an angle outside [lo, hi]; the angle itself inside.
btScalar clampOnCircle(btScalar a, btScalar lo, btScalar hi) {
  if (a >= lo && a <= hi) return a;
  return std::fabs(wrap(a - lo)) < std::fabs(wrap(a - hi)) ? lo : hi;
}

// The nearest turn a hinge allows to `rel` (its own frame seen from the connected one): about the
// frame's z axis only, within the limits when it has them (Bullet marks none with low > high).
btQuaternion hingeTarget(const btQuaternion& rel, const btHingeConstraint& h) {
  btScalar angle = wrap(2 * std::atan2(rel.z(), rel.w()));
  const btScalar lo = h.getLowerLimit(), hi = h.getUpperLimit();
  if (lo <= hi) angle = clampOnCircle(angle, lo, hi);
  return btQuaternion(btVector3(0, 0, 1), angle);
}

// The nearest turn a cone-twist joint allows to `rel`: the twist axis (x) swung back radially into
// the elliptic cone, whose first span turns about z and the second about y, and the twist about
// the axis within its span.
btQuaternion coneTarget(const btQuaternion& rel, const btConeTwistConstraint& k) {
  const btVector3 x = quatRotate(rel, btVector3(1, 0, 0));
  const btScalar swing = std::acos(btClamped(x.x(), btScalar(-1), btScalar(1)));
  btVector3 axis(0, -x.z(), x.y());
  if (axis.length2() > btScalar(1e-12)) axis.normalize();
  else axis = btVector3(0, 1, 0);  // not swung at all, or swung right round: any axis across
  const btScalar span1 = std::max(k.getSwingSpan1(), btScalar(1e-4));
  const btScalar span2 = std::max(k.getSwingSpan2(), btScalar(1e-4));
  const btScalar use = swing * std::sqrt(btPow(axis.z() / span1, 2) + btPow(axis.y() / span2, 2));
  const btQuaternion twist = btQuaternion(axis, swing).inverse() * rel;
  const btScalar turn = wrap(2 * std::atan2(twist.x(), twist.w()));
  const btScalar span = k.getTwistSpan();
  return btQuaternion(axis, use > 1 ? swing / use : swing) *
         btQuaternion(btVector3(1, 0, 0), btClamped(turn, -span, span));
}

}  // namespace

bool projectJoint(const JointRecord& joint) {
  if (!joint.projects || !joint.constraint || (joint.joint && joint.joint->projectionPaused)) return false;
  btTypedConstraint& c = *joint.constraint;
  btRigidBody& a = c.getRigidBodyA();
  btRigidBody& b = c.getRigidBodyB();
  if (a.isStaticOrKinematicObject() || (!a.isActive() && !b.isActive())) return false;
  const auto* hinge = dynamic_cast<const btHingeConstraint*>(&c);
  const auto* cone = dynamic_cast<const btConeTwistConstraint*>(&c);
  if (!hinge && !cone) return false;
  const btTransform& frameA = hinge ? hinge->getAFrame() : cone->getAFrame();
  const btTransform& frameB = hinge ? hinge->getBFrame() : cone->getBFrame();

  const btTransform& ta = a.getCenterOfMassTransform();
  const btTransform& tb = b.getCenterOfMassTransform();
  const btTransform wa = ta * frameA, wb = tb * frameB;
  const btQuaternion rel = (wb.getRotation().inverse() * wa.getRotation()).normalized();
  const btQuaternion allowed = hinge ? hingeTarget(rel, *hinge) : coneTarget(rel, *cone);
  const btScalar off = rel.angleShortestPath(allowed);
  const btVector3 apart = wa.getOrigin() - wb.getOrigin();
  const btScalar gap = apart.length();
  bool turn = off > joint.projectionAngle;
  bool move = gap > joint.projectionDistance;
  if (!turn && !move) return false;

  // Only as far back as the joint allows out: the solver takes it the rest of the way, and a body
  // the joint presses against a wall is disturbed no more than it must.
  const btQuaternion was = ta.getRotation();
  const btQuaternion kept = turn ? allowed.slerp(rel, joint.projectionAngle / off) : rel;
  const btQuaternion now = turn ? (wb.getRotation() * kept * frameA.getRotation().inverse()).normalized() : was;
  const btVector3 out = move ? apart / gap : btVector3(0, 0, 0);
  const btVector3 anchor = move ? wb.getOrigin() + out * joint.projectionDistance : wa.getOrigin();
  const btVector3 origin = anchor - quatRotate(now, frameA.getOrigin());
  a.setCenterOfMassTransform(btTransform(now, origin));

  // The motion that still leads out of the joint is stopped as the joint itself would stop it: by
  // equal and opposite impulses on both bodies. Taken from the own body alone, it would push the
  // pair as a whole, and a fast-spinning chain of joints would thrust itself through the air.
  const bool bMoves = !b.isStaticOrKinematicObject() && b.isActive();
  if (turn) {
    btQuaternion back = now * was.inverse();
    if (back.w() < 0) back = -back;
    const btVector3 axis = back.getAxis();
    const btScalar outward = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
    const btScalar mass =
        a.computeAngularImpulseDenominator(axis) + (bMoves ? b.computeAngularImpulseDenominator(axis) : 0);
    if (outward < 0 && mass > SIMD_EPSILON) {
      const btVector3 torque = axis * (-outward / mass);
      a.applyTorqueImpulse(torque);
      if (bMoves) b.applyTorqueImpulse(-torque);
    }
  }
  if (move) {
    const btVector3 rA = anchor - origin, rB = wb.getOrigin() - tb.getOrigin();
    const btVector3 relative = a.getVelocityInLocalPoint(rA) - b.getVelocityInLocalPoint(rB);
    const btScalar away = relative.dot(out);
    const btScalar mass =
        a.computeImpulseDenominator(anchor, out) + (bMoves ? b.computeImpulseDenominator(wb.getOrigin(), out) : 0);
    if (away > 0 && mass > SIMD_EPSILON) {
      const btVector3 impulse = out * (-away / mass);
      a.applyImpulse(impulse, rA);
      if (bMoves) b.applyImpulse(-impulse, rB);
    }
  }
  return true;
}

std::vector<const JointRecord*> projectionOrder(const std::vector<std::unique_ptr<JointRecord>>& joints) {
  std::vector<std::pair<int, const JointRecord*>> ranked;
  for (const auto& j : joints)
    if (j->projects && j->constraint) ranked.emplace_back(0, j.get());
  // A joint's rank is the length of the chain of projecting joints above it (bounded, so that a
  // loop of joints cannot hang the count).
  for (auto& [rank, j] : ranked) {
    const btRigidBody* up = j->bodyB;
    for (size_t guard = 0; up && guard < ranked.size(); ++guard) {
      const auto parent =
          std::find_if(ranked.begin(), ranked.end(), [&](const auto& r) { return r.second->bodyA == up; });
      if (parent == ranked.end()) break;
      ++rank;
      up = parent->second->bodyB;
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<const JointRecord*> out;
  out.reserve(ranked.size());
  for (const auto& r : ranked) out.push_back(r.second);
  return out;
}

std::unique_ptr<btTypedConstraint> makeConstraint(const Joint& joint, BodyRecord& own, BodyRecord* other) {
  const auto* hinge = dynamic_cast<const HingeJoint*>(&joint);
  const auto* cone = dynamic_cast<const ConeTwistJoint*>(&joint);
  if (!hinge && !cone) return nullptr;
  const Layout layout = hinge ? Layout::Hinge : Layout::Cone;

  Vec3 anchor = joint.anchor, axis = joint.axis, secondary = joint.secondaryAxis;
  const Transform& ownObject = own.owner->transform();
  toBodySpace(joint, ownObject, anchor, axis, secondary);
  const btTransform frameA = inBody(ownObject, own, anchor, basis(axis, secondary, layout));
  const btMatrix3x3 otherBasis = basis(joint.connectedAxis, joint.connectedSecondaryAxis, layout);
  const btTransform frameB = other ? inBody(other->owner->transform(), *other, joint.connectedAnchor, otherBasis)
                                   : btTransform(otherBasis, toBt(joint.connectedAnchor));
  btRigidBody& a = *own.body;
  btRigidBody& b = other ? *other->body : btTypedConstraint::getFixedBody();

  std::unique_ptr<btTypedConstraint> c;
  if (hinge) {
    auto h = std::make_unique<btHingeConstraint>(a, b, frameA, frameB);
    if (hinge->useLimits) {
      const float lo = std::min(hinge->minAngle, hinge->maxAngle), hi = std::max(hinge->minAngle, hinge->maxAngle);
      h->setLimit(lo * kDeg2Rad, hi * kDeg2Rad);
    }
    c = std::move(h);
  } else {
    auto k = std::make_unique<btConeTwistConstraint>(a, b, frameA, frameB);
    auto limit = [](float deg) { return std::clamp(deg, 0.0f, 179.0f) * kDeg2Rad; };
    // Bullet's first swing span turns about the frame's z axis, the second about its y axis.
    // A softness just below 1 holds a fast swing or twist closer to its limit than Bullet's
    // default (measured: a 12 rad/s kick past a 15 degree twist limit overshoots by 7 degrees
    // instead of 11).
    k->setLimit(limit(cone->swingLimit1), limit(cone->swingLimit2), limit(cone->twistLimit), 0.8f);
    c = std::move(k);
  }
  return c;
}

}  // namespace engine::physics_detail

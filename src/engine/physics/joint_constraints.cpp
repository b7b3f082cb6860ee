#include "engine/physics/joint_constraints.h"

#include <algorithm>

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

}  // namespace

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

/*
 * Connects joint components to the physics world and measures their pose. Enabling, disabling and
 * refreshing pass through the binding to the world, which builds the constraint. ownFrame() and
 * connectedFrame() turn the fields into two world-space frames, and the hinge and cone-twist
 * angles are read from the turn between those frames, so they follow the current transforms rather
 * than solver state.
 */
#include "engine/physics/joint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

namespace {

// The rotation whose x axis is `axis` and whose y axis is `secondary` made square to it.
Quat frameRotation(Vec3 axis, Vec3 secondary) {
  // A unit vector has squared length 1, so a result under 0.5 means the axis had no usable
  // direction; x stands in for it.
  Vec3 a = axis.normalized();
  if (a.sqrMagnitude() < 0.5f) a = Vec3::right();
  Vec3 s = secondary - a * dot(secondary, a);
  // A secondary axis that is zero or parallel to the axis leaves nothing after the projection. Up
  // replaces it, or forward when the axis lies within about 26 degrees of vertical, where up would
  // be nearly parallel too.
  if (s.sqrMagnitude() < 1e-8f) s = std::fabs(a.y) < 0.9f ? Vec3::up() - a * a.y : Vec3::forward() - a * a.z;
  s = s.normalized();
  return Quat::lookRotation(cross(a, s), s);
}

// Maps any angle into (-180, 180]: 190 becomes -170, and -180 becomes 180 because a remainder of
// zero is lifted to 360.
float wrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d <= 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

Joint::~Joint() {
  if (binding_.world) binding_.world->removeJoint(*this);
}

void Joint::onEnable() {
  // Must come before addJoint(), which would otherwise see the old connected frame. It overwrites
  // the connected fields on each enable; refresh() leaves them alone.
  if (autoConfigureConnected) configureConnectedFromPose();
  if (PhysicsWorld* world = physics(engine())) world->addJoint(*this);
}

void Joint::onDisable() {
  if (binding_.world) binding_.world->removeJoint(*this);
}

void Joint::refresh() {
  if (binding_.world) binding_.world->refreshJoint(*this);
}

RigidBody* Joint::ownBody() const { return object().getComponentInParent<RigidBody>(); }

void Joint::ownFrame(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  position = t.transformPoint(anchor);
  rotation = t.rotation() * frameRotation(axis, secondaryAxis);
}

void Joint::connectedFrame(Vec3& position, Quat& rotation) const {
  const Quat local = frameRotation(connectedAxis, connectedSecondaryAxis);
  if (const RigidBody* other = connectedBody.get()) {
    const Transform& t = other->transform();
    position = t.transformPoint(connectedAnchor);
    rotation = t.rotation() * local;
  } else {
    position = connectedAnchor;
    rotation = local;
  }
}

void Joint::configureConnectedFromPose() {
  Vec3 p;
  Quat q;
  ownFrame(p, q);
  // Taken from the squared-up frame rather than the raw fields, so connectedFrame() gives back
  // this same frame and the joint starts at zero.
  const Vec3 a = q * Vec3::right(), s = q * Vec3::up();
  if (const RigidBody* other = connectedBody.get()) {
    const Transform& t = other->transform();
    connectedAnchor = t.inverseTransformPoint(p);
    connectedAxis = t.inverseTransformDirection(a);
    connectedSecondaryAxis = t.inverseTransformDirection(s);
  } else {
    connectedAnchor = p;
    connectedAxis = a;
    connectedSecondaryAxis = s;
  }
}

bool Joint::isBuilt() const { return binding_.world && binding_.world->jointBuiltInternal(*this); }

void HingeJoint::describe(TypeBuilder<HingeJoint>& t) {
  describeCommon(t);
  t.field("useLimits", &HingeJoint::useLimits);
  t.field("minAngle", &HingeJoint::minAngle);
  t.field("maxAngle", &HingeJoint::maxAngle);
  t.property("angle", &HingeJoint::angle);
}

float HingeJoint::angle() const {
  Vec3 p;
  Quat own, other;
  ownFrame(p, own);
  connectedFrame(p, other);
  // Both frames' y axes lie square to the hinge axis; the turn between them is the angle.
  const Vec3 a = own * Vec3::right();
  // With the hinge axis along x, y0 = (0, 1, 0) and y1 = (0, 0, 1), the cross product lies along
  // +x and the dot product is 0, giving +90 degrees.
  const Vec3 y0 = other * Vec3::up(), y1 = own * Vec3::up();
  return wrapDegrees(std::atan2(dot(cross(y0, y1), a), dot(y0, y1)) * kRad2Deg);
}

void ConeTwistJoint::describe(TypeBuilder<ConeTwistJoint>& t) {
  describeCommon(t);
  t.field("swingLimit1", &ConeTwistJoint::swingLimit1);
  t.field("swingLimit2", &ConeTwistJoint::swingLimit2);
  t.field("twistLimit", &ConeTwistJoint::twistLimit);
  t.property("limitUse", &ConeTwistJoint::limitUse);
}

void ConeTwistJoint::angles(float& swing1, float& swing2, float& twist) const {
  Vec3 p;
  Quat own, other;
  ownFrame(p, own);
  connectedFrame(p, other);
  // The own frame seen from the connected one, split into a swing (moving the axis) followed by a
  // twist about the moved axis.
  const Quat rel = (other.inverse() * own).normalized();
  const Vec3 a = rel * Vec3::right();
  // Rounding can push a.x just past 1, where acos has no value, hence the clamp. An axis at
  // (0.866, 0.5, 0) swings 30 degrees about +z, so swing1 is 30 and swing2 is 0.
  const float swing = std::acos(std::clamp(a.x, -1.0f, 1.0f)) * kRad2Deg;
  const Vec3 swingAxis = cross(Vec3::right(), a).normalized();
  swing1 = swing * swingAxis.z;
  swing2 = swing * swingAxis.y;
  const Quat swingRot = Quat::angleAxis(swing, swingAxis);
  // rel is swing times twist, so the inverse swing has to be applied on the left to leave the
  // twist.
  const Quat twistRot = (swingRot.inverse() * rel).normalized();
  // twistRot turns about x only.
  twist = wrapDegrees(2 * std::atan2(twistRot.x, twistRot.w) * kRad2Deg);
}

float ConeTwistJoint::limitUse() const {
  float s1, s2, tw;
  angles(s1, s2, tw);
  // A limit of practically zero means locked: a turn beyond 0.001 degrees counts as 1000 times
  // over, and the division by zero is avoided.
  auto part = [](float v, float limit) { return limit > 1e-3f ? v / limit : (std::fabs(v) > 1e-3f ? 1e3f : 0); };
  const float cone =
      std::sqrt(part(s1, swingLimit1) * part(s1, swingLimit1) + part(s2, swingLimit2) * part(s2, swingLimit2));
  // Swings combine as on an ellipse: 27 and 36 degrees against limits of 45 give 0.6 and 0.8,
  // together 1. Twist is judged separately and the worse of the two is returned.
  return std::max(cone, std::fabs(part(tw, twistLimit)));
}

}  // namespace engine

#pragma once
// Joints: constraints that hold a rigid body to another (or to the world), for rag dolls and
// anything hinged. A joint sits on an object at or below its own body (the nearest rigid body at or
// above the joint's object) and names the other in `connectedBody`; without one it holds its body
// to the world. A joint whose connected body is destroyed holds nothing.
//
// A joint has a frame on each side: `anchor`, `axis` and `secondaryAxis` in its own object's local
// space, and `connectedAnchor`, `connectedAxis` and `connectedSecondaryAxis` in the connected
// body's object space (world space without a connected body). The solver keeps the two anchors
// together and the two frames' turn within the limits. With `autoConfigureConnected` the connected
// frame is made, when the joint is enabled, from where the own frame stands in the world at that
// moment, so the bodies start at the joint's zero angles. Angles are degrees.
//  - HingeJoint: the own frame turns about `axis` only. Its angle is the own frame's turn relative
//    to the connected frame about `axis` (positive as Quat::angleAxis turns), held within
//    [minAngle, maxAngle] while `useLimits`.
//  - ConeTwistJoint: `axis` is the twist axis. The own axis may swing away from the connected one
//    within an elliptic cone, up to `swingLimit1` about the frame's third axis (axis ×
//    secondaryAxis) and `swingLimit2` about `secondaryAxis`, and twist about itself within
//    ±`twistLimit`.
// Bullet's solver holds a joint through velocities: a body turning fast slips out of its joint
// within a step, and a limit it reaches mid-step holds only from the next. With
// `enableProjection`, after every step a joint whose anchors lie more than `projectionDistance`
// (metres) apart, or whose turn lies more than `projectionAngle` (degrees) outside what it allows,
// puts its own body back: turned onto the nearest allowed turn about the anchor, moved onto the
// connected anchor; whatever of the two bodies' relative motion carried it out is stopped by
// equal and opposite impulses on both, so a correction never sets the pair moving. Only the own
// body is put back, after its connected body's own joint, so a chain set up from the root follows
// a correction down.
// The two bodies of a joint never collide with each other unless `enableCollision`. The fields are
// read when the world builds the joint (once both bodies are simulated); call refresh() after
// changing them at run time.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct JointRecord;
}

class Joint : public Component {
 public:
  Ref<RigidBody> connectedBody;
  Vec3 anchor;
  Vec3 axis{1, 0, 0};
  Vec3 secondaryAxis{0, 1, 0};
  bool autoConfigureConnected = true;
  Vec3 connectedAnchor;
  Vec3 connectedAxis{1, 0, 0};
  Vec3 connectedSecondaryAxis{0, 1, 0};
  bool enableCollision = false;
  bool enableProjection = false;
  float projectionDistance = 0.01f;
  float projectionAngle = 1;
  // Run-time state, no refresh needed: while set, the joint puts nothing back after a step. For a
  // body pinned under another, where the contacts must have the last word.
  bool projectionPaused = false;

  ~Joint() override;
  void onEnable() override;
  void onDisable() override;
  // Builds the joint again from its fields.
  void refresh();

  // The body the joint moves: the nearest rigid body at or above its object.
  RigidBody* ownBody() const;
  // The two frames in the world as the transforms stand now: anchor position and rotation whose x
  // axis is `axis` and y axis `secondaryAxis` (made square to it).
  void ownFrame(Vec3& position, Quat& rotation) const;
  void connectedFrame(Vec3& position, Quat& rotation) const;
  // Fills the connected frame from where the own frame stands now.
  void configureConnectedFromPose();
  // The constraint is in the world and acting.
  bool isBuilt() const;

  // Physics internals.
  struct Binding {
    PhysicsWorld* world = nullptr;
    physics_detail::JointRecord* record = nullptr;
  };
  Binding& bindingInternal() { return binding_; }

 protected:
  template <class T>
  static void describeCommon(TypeBuilder<T>& t) {
    t.field("connectedBody", static_cast<Ref<RigidBody> T::*>(&T::connectedBody));
    t.field("anchor", static_cast<Vec3 T::*>(&T::anchor));
    t.field("axis", static_cast<Vec3 T::*>(&T::axis));
    t.field("secondaryAxis", static_cast<Vec3 T::*>(&T::secondaryAxis));
    t.field("autoConfigureConnected", static_cast<bool T::*>(&T::autoConfigureConnected));
    t.field("connectedAnchor", static_cast<Vec3 T::*>(&T::connectedAnchor));
    t.field("connectedAxis", static_cast<Vec3 T::*>(&T::connectedAxis));
    t.field("connectedSecondaryAxis", static_cast<Vec3 T::*>(&T::connectedSecondaryAxis));
    t.field("enableCollision", static_cast<bool T::*>(&T::enableCollision));
    t.field("enableProjection", static_cast<bool T::*>(&T::enableProjection));
    t.field("projectionDistance", static_cast<float T::*>(&T::projectionDistance));
    t.field("projectionAngle", static_cast<float T::*>(&T::projectionAngle));
  }

 private:
  Binding binding_;
};

class HingeJoint : public Joint {
 public:
  bool useLimits = true;
  float minAngle = -90;
  float maxAngle = 90;
  static void describe(TypeBuilder<HingeJoint>& t);
  // The own frame's turn about the axis relative to the connected frame, degrees in (-180, 180].
  float angle() const;
};

class ConeTwistJoint : public Joint {
 public:
  float swingLimit1 = 45;
  float swingLimit2 = 45;
  float twistLimit = 20;
  static void describe(TypeBuilder<ConeTwistJoint>& t);
  // The own axis's swing away from the connected axis, split into its turn about the connected
  // frame's third axis (swing1) and about its secondary axis (swing2), and the twist about the
  // own axis; degrees.
  void angles(float& swing1, float& swing2, float& twist) const;
  // Where the pose stands in the limits: 1 on the cone's edge (or at the twist limit).
  float limitUse() const;
};

}  // namespace engine

#pragma once
// Internal to the physics module: the Bullet objects behind bodies and colliders, the typed
// back-pointer every one of them carries, and conversions between the engine's maths and Bullet's.
//
// Both sides use the same quaternion and cross-product formulas, so vectors and rotations map
// component by component; the left-handed axes need no conversion.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class Collider;
class Joint;
class RigidBody;
class WheelCollider;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}.normalized(); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// Broadphase groups. Static geometry never pairs with static geometry or with kinematic bodies
// (neither moves the other), but every kind pairs with triggers that can move.
enum FilterGroup : int {
  kGroupDynamic = 1 << 0,
  kGroupStatic = 1 << 1,
  kGroupKinematic = 1 << 2,
  kGroupBodyTrigger = 1 << 3,    // a trigger that follows a rigid body
  kGroupStaticTrigger = 1 << 4,  // a trigger with no rigid body above it
};

// The least mass a body is simulated with, so that a zero or negative mass stays usable.
constexpr float kMinMass = 1e-4f;

constexpr int kMaskDynamic = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupBodyTrigger | kGroupStaticTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupBodyTrigger | kGroupStaticTrigger;
constexpr int kMaskBodyTrigger = kMaskDynamic;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;

// What a Bullet collision object stands for; stored as its user pointer.
struct Handle {
  enum class Kind { Body, Static, Trigger };
  Kind kind = Kind::Static;
  // The rigid body this object moves with: the body itself, or the body a trigger follows.
  RigidBody* body = nullptr;
  // Static and trigger objects: their single collider.
  Collider* collider = nullptr;
  // Bodies: the collider behind each part of the shape (compound child index, or [0]).
  std::vector<Collider*> parts;

  bool isTrigger() const { return kind == Kind::Trigger; }
  // The collider that a contact or ray hit with this part index names.
  Collider* colliderAt(int index) const {
    if (kind != Kind::Body) return collider;
    if (parts.empty()) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= parts.size()) return parts.front();
    return parts[static_cast<size_t>(index)];
  }
};

inline const Handle* handleOf(const btCollisionObject* o) {
  return o ? static_cast<const Handle*>(o->getUserPointer()) : nullptr;
}

// How one collider's shape is laid out, before it is turned into a Bullet shape.
struct ColliderGeometry {
  enum class Kind { Box, Sphere, Capsule, Mesh };
  Kind kind = Kind::Box;
  btVector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                      // sphere, capsule
  float halfLength = 0.5f;                  // capsule: half the length of its straight part
  int axis = 1;                             // capsule: 0 x, 1 y, 2 z
  bool convex = true;                       // mesh
  std::vector<btVector3> vertices;          // mesh, scaled, in the collider's frame
  std::vector<int> indices;                 // mesh triangles
  // The collider's frame (its object's axes, its centre) in the frame it is built for.
  btTransform pose = btTransform::getIdentity();

  float volume() const;
  // Inertia per unit mass about the collider's own centre, in its own axes.
  btVector3 unitInertia() const;
  // The smallest half-size, for continuous collision detection.
  float minHalfSize() const;
};

// One solid collider of a rigid body.
struct BodyPart {
  Collider* collider = nullptr;
  ColliderGeometry geometry;  // pose in the body object's frame (not shifted by the centre of mass)
  btCollisionShape* shape = nullptr;
};

// What a vehicle's wheel rays may meet: the static geometry near it, kept while the rays stay
// inside the box it was gathered for and the static geometry does not change.
struct WheelGround {
  std::vector<btCollisionObject*> statics;
  btVector3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
  uint64_t version = ~uint64_t{0};
  std::vector<btCollisionObject*> candidates;  // this step's: the statics and the bodies near
};

struct BodyRecord {
  RigidBody* owner = nullptr;
  btDiscreteDynamicsWorld* world = nullptr;
  Handle handle;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> root;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  // True while the root is one convex shape with its parts baked in relative to the centre of mass
  // (so the centre of mass moves by rewriting its points), false for native or compound shapes.
  bool shiftedHull = false;
  std::vector<BodyPart> parts;
  std::vector<WheelCollider*> wheels;
  WheelGround ground;
  bool inWorld = false;
  bool shapeDirty = true;
  bool awake = false;  // awake when the step began
  // Velocities and centre when the last step began (after drag and wheels), for contact reports.
  btVector3 stepLinear{0, 0, 0}, stepAngular{0, 0, 0}, stepCenter{0, 0, 0};
  size_t slot = 0;  // index in the world's list

  // Mass properties of the parts: centre, and diagonal inertia per kilogram about it (object frame).
  Vec3 autoCenter;
  Vec3 autoUnitInertia{0.1f, 0.1f, 0.1f};
  // The centre of mass the Bullet body is built around, object frame (scaled), and the inertia.
  Vec3 appliedCenter;
  Vec3 appliedInertia{1, 1, 1};

  // Change tracking: the transform version last written or read, and the poses for drawing.
  uint64_t version = 0;
  Vec3 previousPosition, currentPosition;
  Quat previousRotation, currentRotation;
  // Between steps an interpolated body's transform shows a pose between the last two steps;
  // `shownVersion` is the transform version that showing left, so a move by code is told apart.
  bool showing = false;
  uint64_t shownVersion = 0;
};

// A collider with a Bullet object of its own: static geometry or a trigger.
struct ColliderRecord {
  Collider* collider = nullptr;
  RigidBody* follows = nullptr;  // the rigid body a trigger rides on, if any
  Handle handle;
  std::unique_ptr<btRigidBody> object;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  btTransform localPose = btTransform::getIdentity();  // the shape in its object's frame
  uint64_t version = 0;
  size_t slot = 0;  // index in the world's list
};

// A joint's Bullet constraint and what it was built from; the constraint's user pointer names the
// record. It is rebuilt when either body's Bullet object or centre of mass changes.
struct JointRecord {
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  const btRigidBody* bodyA = nullptr;  // the own body
  const btRigidBody* bodyB = nullptr;  // the connected body; null for the world
  Vec3 centerA, centerB;
  // Projection, as the joint asked when the constraint was built: metres and radians allowed out.
  bool projects = false;
  float projectionDistance = 0, projectionAngle = 0;
  bool dirty = true;
  size_t slot = 0;  // index in the world's list
};

// What a wheel collider needs for one physics step.
struct WheelStep {
  btCollisionWorld* world = nullptr;
  btRigidBody* body = nullptr;       // the vehicle, or nullptr when the wheel has no rigid body
  const RigidBody* owner = nullptr;  // the vehicle's component (its rays skip it)
  float dt = 0.02f;
  int groundedWheels = 1;  // of this vehicle, after the sensing phase
  // What the vehicle's wheel rays may meet this step, gathered once for all its wheels; unset, each
  // ray asks the broadphase itself.
  const std::vector<btCollisionObject*>* candidates = nullptr;
};

}  // namespace engine::physics_detail

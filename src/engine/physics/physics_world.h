#pragma once
// The physics world: one per engine, shared by the objects of the active and the persistent scene.
// Rigid bodies, colliders and wheel colliders join it while they are enabled in an active object
// and leave it when disabled, deactivated or destroyed.
//
// One physics step (physicsStep, after every component's onPhysicsStep):
//   1. Place colliders, bodies and wheels added or changed since the last step.
//   2. Take transforms moved by game code: dynamic bodies teleport, kinematic bodies move there
//      (pushing what they meet), static colliders and triggers follow their objects.
//   3. Drag, then the wheel colliders (suspension rays, spring, tyre forces, wheel spin).
//   4. Joints follow their bodies (built once both are simulated, dropped when one leaves), pairs
//      of bodies kept apart take effect, then one Bullet step of the fixed step.
//   5. Write the new poses of moving bodies into their transforms.
//   6. Report triggers (enter, stay, exit) and new solid contacts (collision) to the components of
//      both objects involved.
//
// Transforms always hold the pose of the last step (game code reading them mid-frame sees one
// consistent world); RigidBody::interpolatedPose with interpolationAlpha() gives the pose to draw.
// Ray casts see the world as of the last step plus whatever was added since.

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace engine {

class Collider;
class Joint;
class RigidBody;
class WheelCollider;

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Object* object = nullptr;        // the collider's object
  RigidBody* rigidBody = nullptr;  // the body the collider moves with, if any
};

// The hit's collider may be gone by the time a script looks, so only the geometry is shown.
template <>
struct FieldCodec<RaycastHit> {
  static const char* kind() { return "ray-cast hit"; }
  static std::string text(const RaycastHit& h) {
    if (!h.collider) return "none";
    return "point " + FieldCodec<Vec3>::text(h.point) + ", normal " + FieldCodec<Vec3>::text(h.normal) + ", distance " +
           formatGeneral(h.distance);
  }
  static bool equals(const RaycastHit& h, std::string_view s) { return text(h) == s; }
  static Object* target(const RaycastHit&) { return nullptr; }
};

class PhysicsWorld : public System {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  void beforePhysicsStep() override;
  void physicsStep(float dt) override;
  void afterPhysicsSteps() override;
  void objectDestroyed(Object& o) override;

  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // The closest solid collider along the ray (triggers too when asked), skipping `ignore`'s
  // colliders. `direction` need not be unit length. False when nothing is hit.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers = false,
               const RigidBody* ignore = nullptr);

  // The other rigid bodies whose solid shapes come within `margin` metres of `body`'s (or overlap
  // it), whether or not either is solid to bodies; empty while `body` is not simulated.
  std::vector<RigidBody*> bodiesTouching(const RigidBody& body, float margin = 0);
  // The signed distance between two bodies' solid shapes as they stand after the last step:
  // negative by as much as they overlap, `reach` when they are at least that far apart or one is
  // not simulated. Kept-apart pairs are measured all the same. `outward`, when given, gets the
  // direction from b towards a at their closest (or deepest) points, or zero when out of reach.
  float separation(const RigidBody& a, const RigidBody& b, float reach = 0.5f, Vec3* outward = nullptr);
  // Keeps two bodies from colliding with each other (or lets them again), for as long as both stay
  // in the world: a body that leaves it (disabled, destroyed) drops its pairs.
  void ignoreCollisions(RigidBody& a, RigidBody& b, bool ignore = true);
  bool collisionsIgnored(const RigidBody& a, const RigidBody& b) const;

  // How far game time runs ahead of the last physics step, in steps (0 … 1), for drawing
  // interpolated bodies (RigidBody::interpolatedPose).
  float interpolationAlpha() const;

  // Counts of what is simulated (after placing anything pending), for tests and statistics.
  int bodyCount();
  int staticColliderCount();

  // Physics internals: components join and leave through these.
  void addBody(RigidBody& body);
  void removeBody(RigidBody& body);
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void refreshCollider(Collider& collider);
  void addWheel(WheelCollider& wheel);
  void removeWheel(WheelCollider& wheel);
  void addJoint(Joint& joint);
  void removeJoint(Joint& joint);
  void refreshJoint(Joint& joint);
  bool jointBuiltInternal(const Joint& joint) const;
  // Places everything added or changed since the last step (runs before each step, each ray cast
  // and each rigid-body call, so a body is usable right after it is enabled).
  void flush();
  // Moves a body's Bullet object to its transform, keeping its velocity.
  void teleportInternal(RigidBody& body);
  Engine& engine() const { return engine_; }

  struct Impl;

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

// The engine's physics world, or nullptr when it has none.
PhysicsWorld* physics(Engine& engine);

}  // namespace engine

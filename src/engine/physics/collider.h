#pragma once
// Colliders: the shapes that objects collide with. A collider belongs to the nearest rigid body at
// or above its object (several make one compound body); with no rigid body above it, it is static
// geometry. A trigger collider takes part in no contact; it reports objects entering, staying in
// and leaving it to the components of both objects.
//
// Sizes are in the object's local units and follow its scale. Fields, the scale and a child
// collider's place on its rigid body are read when the collider is enabled; call refresh() after
// changing them at run time. Moving a static collider's object moves the collider.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/type_registry.h"

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderGeometry;
struct ColliderRecord;
}  // namespace physics_detail

class Collider : public Component {
 public:
  Vec3 center{};
  bool isTrigger = false;

  ~Collider() override;
  void onEnable() override;
  void onDisable() override;

  // The rigid body this collider moves with, or nullptr for static geometry and while detached.
  RigidBody* attachedRigidBody() const;
  // Rebuilds the collider's shape from its fields.
  void refresh();

  // Physics internals.
  // Fills `out` in the collider's own object frame (sizes and centre follow the object's scale);
  // false and a reason when the fields make no shape.
  virtual bool geometryInternal(physics_detail::ColliderGeometry& out, std::string& error) const = 0;
  struct Binding {
    PhysicsWorld* world = nullptr;
    RigidBody* owner = nullptr;                        // solid parts of a body
    physics_detail::ColliderRecord* record = nullptr;  // static geometry and triggers
    bool pending = false;                              // waiting for the world to place it
    size_t slot = 0;                                   // index in the world's list
  };
  Binding& bindingInternal() { return binding_; }
  const Binding& bindingInternal() const { return binding_; }

 protected:
  template <class T>
  static void describeCommon(TypeBuilder<T>& t) {
    t.field("center", static_cast<Vec3 T::*>(&T::center));
    t.field("isTrigger", static_cast<bool T::*>(&T::isTrigger));
    t.passive();
  }

 private:
  Binding binding_;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  static void describe(TypeBuilder<BoxCollider>& t);
  bool geometryInternal(physics_detail::ColliderGeometry& out, std::string& error) const override;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  static void describe(TypeBuilder<SphereCollider>& t);
  bool geometryInternal(physics_detail::ColliderGeometry& out, std::string& error) const override;
};

// A capsule along one of the object's axes: `height` is the full length including both caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
  static void describe(TypeBuilder<CapsuleCollider>& t);
  bool geometryInternal(physics_detail::ColliderGeometry& out, std::string& error) const override;
};

// A triangle mesh built from arrays (three indices per triangle). Static meshes collide as exact
// triangles; a mesh on a rigid body, or one marked convex, collides as the convex hull of its
// vertices. A mesh trigger senses only its surface.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  bool convex = false;
  static void describe(TypeBuilder<MeshCollider>& t);
  // Replaces the mesh and rebuilds the shape.
  void setMesh(std::vector<Vec3> newVertices, std::vector<int> newTriangles);
  bool geometryInternal(physics_detail::ColliderGeometry& out, std::string& error) const override;
};

// A solid contact that began this physics step, as the receiving side sees it.
struct Collision {
  Object* other = nullptr;         // the other collider's object
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidBody = nullptr;  // the other side's rigid body, if it has one
  Vec3 point;                      // world contact point
  Vec3 normal;                     // points from the other side towards the receiver
  Vec3 relativeVelocity;           // receiver's velocity minus the other's at the contact point
  // What the solver pushed the two apart with in that step, N·s along the normal (all the pair's
  // contact points together): how hard the hit was, whatever the masses.
  float impulse = 0;
};

}  // namespace engine

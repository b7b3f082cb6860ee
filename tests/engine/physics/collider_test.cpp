// Colliders: shapes from their fields (with the object's scale), meshes from arrays, child
// colliders joining the nearest rigid body above them, and bad shapes reported by name.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics_fixture.h"

using engine::RaycastHit;
using engine::Vec3;
using testing_support::PhysicsFixture;

namespace {

// Takes object entries already separated by commas and adds only the outer wrapper, so one string
// can hold a single object or a whole scene.
std::string sceneWith(const std::string& objects) { return std::string(R"({"objects": [)") + objects + "]}"; }

class ColliderTest : public PhysicsFixture {
 protected:
  // Distance from `from` straight down to the first solid collider, or -1.
  float dropTo(Vec3 from) {
    RaycastHit hit;
    // A hit distance can't be negative, so -1 can't be mistaken for one. The ray ends after 100 m,
    // so a surface further down also reads as -1.
    return world().raycast(from, {0, -1, 0}, 100, hit) ? hit.distance : -1;
  }
};

TEST_F(ColliderTest, ShapesFollowTheirFieldsCentreAndScale) {
  loadSceneJson(sceneWith(R"(
    {"name": "Box", "position": [0, 0, 0], "scale": [2, 3, 2], "components": [{"type": "BoxCollider",
      "center": [0, 1, 0],
      "size": [1, 2, 1]}]},
    {"name": "Ball", "position": [10, 0, 0], "components": [{"type": "SphereCollider", "radius": 1.5}]},
    {"name": "Pill", "position": [20, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 4}]},
    {"name": "Lying", "position": [30, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 4,
      "direction": 0}]})"));
  // Box: centre 1 × 3 = 3 up, half height 1 × 3 = 3, so its top is at 6.
  EXPECT_NEAR(dropTo({0, 20, 0}), 14, 1e-3f);
  // The ball's top is one radius above its centre at 0, so the ray travels 20 - 1.5 = 18.5.
  EXPECT_NEAR(dropTo({10, 20, 0}), 18.5f, 1e-3f);
  // The height includes both caps: 4 / 2 puts the top at 2. If it measured only the straight part,
  // the top would be at 2.5 and the drop 17.5.
  EXPECT_NEAR(dropTo({20, 20, 0}), 18, 1e-3f);
  // Direction 0 lays the capsule along x, with its right cap centred at 30 + (4 / 2 - 0.5) = 31.5.
  // At x = 31.9 the surface is sqrt(0.09) = 0.3 high, which leaves a drop of 19.7.
  EXPECT_NEAR(dropTo({31.9f, 20, 0}), 20 - std::sqrt(0.25f - 0.16f), 1e-3f);  // over a cap, 0.4 m past its centre
  EXPECT_EQ(world().staticColliderCount(), 4);
}

TEST_F(ColliderTest, StaticMeshFromArraysCarriesABody) {
  loadSceneJson(sceneWith(R"(
    {"name": "Road", "components": [{"type": "MeshCollider",
      "vertices": [[-20, 0, -20], [20, 0, -20], [20, 0, 20], [-20, 0, 20]], "triangles": [0, 2, 1, 0, 3, 2]}]},
    {"name": "Crate", "position": [3, 4, 3], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})"));
  steps(150);
  // The crate's box has the default size of 1, so its centre rests half a metre above the road at
  // y = 0. A road that failed to hold it would leave it far below.
  EXPECT_NEAR(obj("Crate")->transform().position().y, 0.5f, 0.03f);

  // Meshes set from code replace the shape.
  auto& road = component<engine::MeshCollider>("Road");
  // Neither a refresh nor a step follows, so setMesh itself has to put the new shape into the
  // world. The quad is the old one raised to y = 2, which makes the drop from 10 equal 8.
  road.setMesh({{-20, 2, -20}, {20, 2, -20}, {20, 2, 20}, {-20, 2, 20}}, {0, 2, 1, 0, 3, 2});
  EXPECT_NEAR(dropTo({0, 10, 0}), 8, 1e-3f);
}

TEST_F(ColliderTest, ConvexMeshOnABodyCollidesAsItsHull) {
  // A tetrahedron resting on a face settles with its apex up.
  loadSceneJson(sceneWith(R"(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Tetra", "position": [0, 0.1, 0], "components": [{"type": "RigidBody"}, {"type": "MeshCollider",
      "convex": true, "vertices": [[-0.5, 0, -0.5], [0.5, 0, -0.5], [0, 0, 0.5], [0, 1, 0]],
      "triangles": [0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0]}]})"));
  steps(150);
  // The object's origin lies in the plane of the base face (local y = 0), so a resting height near
  // 0 means that face is on the floor, whose top is at y = 0.
  EXPECT_NEAR(obj("Tetra")->transform().position().y, 0.01f, 0.03f);  // the hull's rounding lifts it a hair
  EXPECT_LT(testing_support::tiltDegrees(*obj("Tetra")), 1.0f);
}

TEST_F(ColliderTest, ChildCollidersJoinTheNearestRigidBodyAbove) {
  loadSceneJson(sceneWith(R"(
    {"name": "Truck", "position": [0, 5, 0], "components": [{"type": "RigidBody", "isKinematic": true}],
     "children": [
       {"name": "Cab", "position": [0, 0, 2], "components": [{"type": "BoxCollider"}],
        "children": [{"name": "Mirror", "position": [1, 0, 0],
                      "components": [{"type": "SphereCollider", "radius": 0.2}]}]},
       {"name": "Trailer", "position": [0, 0, -3], "components": [{"type": "RigidBody", "isKinematic": true},
         {"type": "BoxCollider", "size": [1, 1, 3]}]}]},
    {"name": "Sign", "position": [10, 0, 0], "components": [{"type": "BoxCollider"}]})"));
  EXPECT_EQ(component<engine::BoxCollider>("Truck/Cab").attachedRigidBody(), &body("Truck"));
  // The search climbs more than one level: Mirror's parent Cab has no body either, so it goes on
  // to Truck.
  EXPECT_EQ(component<engine::SphereCollider>("Truck/Cab/Mirror").attachedRigidBody(), &body("Truck"));
  // A body on the collider's own object wins over one further up, so Trailer doesn't join Truck
  // although it is Truck's child.
  EXPECT_EQ(component<engine::BoxCollider>("Truck/Trailer").attachedRigidBody(), &body("Truck/Trailer"));
  EXPECT_EQ(component<engine::BoxCollider>("Sign").attachedRigidBody(), nullptr);
  EXPECT_EQ(world().bodyCount(), 2);
  // Only Sign counts as static. The other three colliders belong to a body, and a kinematic body
  // still counts as one.
  EXPECT_EQ(world().staticColliderCount(), 1);

  // Taking the trailer's body away hands its collider to the truck.
  body("Truck/Trailer").setEnabled(false);
  // No step runs in between: disabling the body has to reattach its collider at once.
  EXPECT_EQ(component<engine::BoxCollider>("Truck/Trailer").attachedRigidBody(), &body("Truck"));
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 10, -3}, {0, -1, 0}, 20, hit));
  EXPECT_EQ(hit.rigidBody, &body("Truck"));
  // The hit names two different things after the handover: rigidBody is the body that now owns the
  // shape, while object is still the one that carries the collider.
  EXPECT_EQ(hit.object, obj("Truck/Trailer"));
}

TEST_F(ColliderTest, BadShapesAreReportedByNameAndLeftOut) {
  struct Case {
    const char* component;
    const char* message;
  };
  // The messages all differ, so text logged for an earlier case can't satisfy a later one. In the
  // third case the valid indices are 0 to 2, and the position in the message counts from 0.
  const Case cases[] = {
      {R"({"type": "MeshCollider"})", "MeshCollider on /Thing: mesh has no vertices"},
      {R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1]})",
       "MeshCollider on /Thing: mesh has 2 triangle indices; it needs three per triangle"},
      {R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 3]})",
       "MeshCollider on /Thing: mesh triangle index 3 at position 2 is outside the 3 vertices"},
      {R"({"type": "BoxCollider", "size": [1, 0, 1]})",
       "BoxCollider on /Thing: box size (1, 0, 1) must be positive in every axis"},
      {R"({"type": "SphereCollider", "radius": -1})", "SphereCollider on /Thing: sphere radius -1 must be positive"},
      {R"({"type": "CapsuleCollider", "direction": 3})",
       "CapsuleCollider on /Thing: capsule direction 3 must be 0 (x), 1 (y) or 2 (z)"},
  };
  for (const Case& c : cases) {
    loadSceneJson(sceneWith(std::string(R"({"name": "Thing", "components": [)") + c.component + "]}"));
    steps(1);
    EXPECT_TRUE(logged(c.message)) << logText();
    // A rejected shape must not remain as an empty or partial collider, so both the count and a
    // ray through the spot are checked.
    EXPECT_EQ(world().staticColliderCount(), 0) << c.message;
    EXPECT_EQ(dropTo({0, 10, 0}), -1) << c.message;
  }
}

TEST_F(ColliderTest, ChangedFieldsTakeEffectOnRefresh) {
  loadSceneJson(sceneWith(R"({"name": "Block", "components": [{"type": "BoxCollider"}]})"));
  EXPECT_NEAR(dropTo({0, 10, 0}), 9.5f, 1e-3f);
  auto& box = component<engine::BoxCollider>("Block");
  box.size = {1, 4, 1};
  // Writing the field alone isn't relied on to change the shape; refresh applies it, with no step
  // needed. The top goes from 0.5 to 4 / 2 = 2, and the drop from 9.5 to 8.
  box.refresh();
  EXPECT_NEAR(dropTo({0, 10, 0}), 8, 1e-3f);
  // Moving a static collider's object moves the collider with the next step.
  obj("Block")->transform().setPosition({0, -5, 0});
  steps(1);
  // The resized box keeps its half height of 2, so at y = -5 its top is at -3 and the drop is 10 +
  // 3 = 13.
  EXPECT_NEAR(dropTo({0, 10, 0}), 13, 1e-3f);
}

}  // namespace

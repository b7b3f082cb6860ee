// The physics world: trigger and collision events on both sides, ray casts, and objects leaving
// and rejoining the world.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics/physics_fixture.h"

using engine::Collider;
using engine::Collision;
using engine::RaycastHit;
using engine::Vec3;
using testing_support::PhysicsFixture;

namespace {

// Records every physics event its object receives as "kind:other object".
class EventLog : public engine::Component {
 public:
  // Trigger and collision entries share one list, so comparing it with an expected list checks
  // their order and also that nothing extra arrived.
  std::vector<std::string> events;
  // Copies, so a test can examine the details after the steps that reported them are over.
  std::vector<Collision> collisions;
  void onTriggerEnter(Collider& other) override { events.push_back("enter:" + other.object().name()); }
  void onTriggerStay(Collider& other) override { stays.push_back(other.object().name()); }
  void onTriggerExit(Collider& other) override { events.push_back("exit:" + other.object().name()); }
  void onCollision(const Collision& c) override {
    events.push_back("collision:" + c.other->name());
    collisions.push_back(c);
  }
  // Kept out of events because a stay can arrive every step and would swamp the exact comparisons
  // made there.
  std::vector<std::string> stays;
};

// Fails only on entering, so the exit that follows still shows whether delivery goes on after an
// exception.
class Thrower : public engine::Component {
 public:
  void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};

std::string sceneWith(const std::string& objects) { return std::string(R"({"objects": [)") + objects + "]}"; }

class PhysicsWorldTest : public PhysicsFixture {
 protected:
  // The scenes refer to these components by name, so they have to be registered before a test
  // loads its JSON.
  PhysicsWorldTest() {
    eng().types().add<EventLog>("EventLog");
    eng().types().add<Thrower>("Thrower");
  }
  EventLog& log(const std::string& path) { return component<EventLog>(path); }
};

TEST_F(PhysicsWorldTest, FastCrossingOfATriggerReportsOneEnterAndOneExitToBothSides) {
  loadSceneJson(sceneWith(R"(
    {"name": "Gate", "position": [10, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true},
      {"type": "EventLog"}]},
    {"name": "Ball", "components": [{"type": "RigidBody", "useGravity": false},
      {"type": "SphereCollider", "radius": 0.1},
      {"type": "EventLog"}]})"));
  // About 41.7 m/s, or 0.83 m in a 0.02 s step. Gate and ball overlap for only 1 + 2 × 0.1 = 1.2 m
  // of travel, so the ball may be found inside at just one or two steps.
  body("Ball").setVelocity({150 / 3.6f, 0, 0});
  steps(50);
  EXPECT_EQ(log("Gate").events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  EXPECT_EQ(log("Ball").events, (std::vector<std::string>{"enter:Gate", "exit:Gate"}));
  // How many stays there are depends on where the steps happen to fall, so only the agreement of
  // the two sides is checked.
  EXPECT_EQ(log("Gate").stays.size(), log("Ball").stays.size());
  EXPECT_GT(obj("Ball")->transform().position().x, 20.0f);  // a trigger stops nothing
}

TEST_F(PhysicsWorldTest, StayReportsEachStepWhileInsideAndChildCollidersReportToTheirBody) {
  loadSceneJson(sceneWith(R"(
    {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
      {"type": "EventLog"}]},
    {"name": "Cart", "position": [0, 0.5, 0],
     "components": [{"type": "RigidBody", "useGravity": false}, {"type": "EventLog"}],
     "children": [{"name": "Hull", "components": [{"type": "BoxCollider"}, {"type": "EventLog"}]},
                  {"name": "Roof", "position": [0, 0.8, 0], "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]},
                     {"type": "EventLog"}]}]})"));
  steps(150);
  // The compound body enters once: on the body's object and on the object of the part that was met.
  EXPECT_EQ(log("Cart").events.size(), 1u);
  // Hull and Roof both lie inside the zone, yet it hears of one entry, because entries are counted
  // per body and not per collider.
  EXPECT_EQ(log("Zone").events.size(), 1u);
  // The sum is tested because either part may be the one that is met first; what matters is that
  // the other one isn't told as well.
  EXPECT_EQ(log("Cart/Hull").events.size() + log("Cart/Roof").events.size(), 1u);
  // It stays, also once it has gone to sleep there.
  EXPECT_TRUE(body("Cart").isSleeping());
  // The first of the 150 steps reports the enter and the other 149 a stay each. Sleeping must not
  // interrupt this, so stays can't depend on the body being awake.
  EXPECT_EQ(log("Cart").stays.size(), 149u);
  EXPECT_EQ(log("Zone").stays.size(), 149u);
}

TEST_F(PhysicsWorldTest, LargeTiltedTriggersReportOnlyRealOverlaps) {
  // Bodies inside the bounding box of a large tilted slab or mesh are not inside the trigger.
  const char* slabs[] = {
      R"({"name": "Slab", "rotation": [0, 0, 45], "components": [{"type": "BoxCollider", "isTrigger": true,
          "size": [100, 0.1, 100]}, {"type": "EventLog"}]})",
      R"({"name": "Slab", "rotation": [0, 0, 45], "components": [{"type": "MeshCollider", "isTrigger": true,
          "vertices": [[-50, 0, -50], [50, 0, -50], [50, 0, 50], [-50, 0, 50]], "triangles": [0, 2, 1, 0, 3, 2]},
          {"type": "EventLog"}]})",
  };
  for (const char* slab : slabs) {
    loadSceneJson(sceneWith(std::string(slab) + R"(, {"name": "Probe", "position": [0, 10, 0],
      "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.5},
                     {"type": "EventLog"}]})"));
    // At y = 10 the probe is 10 × cos 45° ≈ 7.1 m from the slab's plane, well beyond its 0.5 m
    // radius, but inside the slab's bounding box, which reaches about 35 m up.
    steps(30);
    EXPECT_TRUE(log("Slab").events.empty()) << slab;
    // Hovering a centimetre off the surface (close enough for Bullet to list contact points).
    const Vec3 normal = obj("Slab")->transform().up();
    // Half of the box's 0.1 m thickness; the mesh is a flat sheet and has none. The shape is
    // recognised by the "Box" in its JSON text.
    const float thickness = std::string(slab).find("Box") != std::string::npos ? 0.05f : 0;
    // Surface offset plus radius plus a 1 cm gap: 0.56 m from the box's middle plane, 0.51 m from
    // the mesh. The probe started on this same side, so the move doesn't carry it through the
    // slab.
    obj("Probe")->transform().setPosition(normal * (thickness + 0.5f + 0.01f));
    steps(30);
    EXPECT_TRUE(log("Slab").events.empty()) << slab;
    EXPECT_TRUE(log("Probe").stays.empty()) << slab;
    // Driven against the normal, the probe goes right through to the far side. This proves the
    // trigger does work, so the empty logs above aren't just the result of a dead one.
    body("Probe").setVelocity(normal * -10);
    steps(100);
    EXPECT_EQ(log("Probe").events, (std::vector<std::string>{"enter:Slab", "exit:Slab"})) << slab;
  }
}

TEST_F(PhysicsWorldTest, SolidContactReportsOneCollisionToEachSide) {
  loadSceneJson(sceneWith(R"(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]},
      {"type": "EventLog"}]},
    {"name": "Crate", "position": [0, 2, 0], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"},
      {"type": "EventLog"}]})"));
  steps(250);  // lands, rests and goes to sleep: still the one collision
  EXPECT_TRUE(body("Crate").isSleeping());
  ASSERT_EQ(log("Crate").events, (std::vector<std::string>{"collision:Floor"}));
  ASSERT_EQ(log("Floor").events, (std::vector<std::string>{"collision:Crate"}));
  const Collision& onCrate = log("Crate").collisions.front();
  EXPECT_EQ(onCrate.collider, &component<engine::BoxCollider>("Floor"));
  // The fields describe the other party, and the floor has no body, so there is nothing to point
  // to. The floor's own report names the crate's body instead.
  EXPECT_EQ(onCrate.rigidBody, nullptr);
  EXPECT_NEAR(onCrate.normal.y, 1, 1e-3f);  // towards the crate
  EXPECT_NEAR(onCrate.point.y, 0, 0.05f);
  // The velocity is the receiver's relative to the other side. The crate's bottom falls 1.5 m,
  // giving sqrt(2 × 9.81 × 1.5) ≈ 5.4 m/s downwards. The limit of 3 leaves room for the solver
  // while still ruling out a speed taken after the stop.
  EXPECT_LT(onCrate.relativeVelocity.y, -3.0f);  // it came down at about 5.4 m/s
  // The floor stopped the 1 kg crate in that step: about its 5.4 N·s of momentum, on both sides.
  EXPECT_NEAR(onCrate.impulse, 5.4f, 0.6f);
  const Collision& onFloor = log("Floor").collisions.front();
  EXPECT_EQ(onFloor.rigidBody, &body("Crate"));
  EXPECT_NEAR(onFloor.normal.y, -1, 1e-3f);
  // Velocity and normal both flip for the other side, so their dot product is negative in both
  // reports: -5.4 × 1 for the crate and 5.4 × -1 for the floor. Handlers can therefore use
  // -dot(relativeVelocity, normal) as the approach speed on either side.
  EXPECT_GT(onFloor.relativeVelocity.y, 3.0f);
  EXPECT_FLOAT_EQ(onFloor.impulse, onCrate.impulse);
}

TEST_F(PhysicsWorldTest, AThrowingHandlerIsReportedAndTheOthersStillRun) {
  // Thrower stands before EventLog on the same object, so the log only fills if the exception is
  // caught for each handler separately and not around the whole object.
  loadSceneJson(sceneWith(R"(
    {"name": "Gate", "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Thrower"},
      {"type": "EventLog"}]},
    {"name": "Ball", "position": [-3, 0, 0], "components": [{"type": "RigidBody", "useGravity": false},
      {"type": "SphereCollider", "radius": 0.2}, {"type": "EventLog"}]})"));
  body("Ball").setVelocity({10, 0, 0});
  // At 10 m/s, 40 steps carry the ball about 8 m, from -3 to 5, so it has left the gate again and
  // the exit is due too.
  steps(40);
  EXPECT_TRUE(logged("Thrower on /Gate: boom")) << logText();
  EXPECT_EQ(log("Gate").events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  EXPECT_EQ(log("Ball").events, (std::vector<std::string>{"enter:Gate", "exit:Gate"}));
}

TEST_F(PhysicsWorldTest, RaysHitSolidCollidersAndSkipTriggersAndAnIgnoredBody) {
  loadSceneJson(sceneWith(R"(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Fog", "position": [0, 3, 0], "components": [{"type": "BoxCollider", "isTrigger": true,
      "size": [4, 1, 4]}]},
    {"name": "Cart", "position": [0, 1, 0], "components": [{"type": "RigidBody", "isKinematic": true}],
     "children": [{"name": "Seat", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider"}]},
                  {"name": "Bar", "position": [-0.5, 0, 0],
                   "components": [{"type": "SphereCollider", "radius": 0.5}]}]})"));
  RaycastHit hit;
  // The direction is deliberately not of unit length. Distance must still come out in metres: the
  // seat's top is at 1.5, so 10 - 1.5 = 8.5, where counting in lengths of the direction would give
  // 4.25. The ray also passes through Fog, which is skipped by default.
  ASSERT_TRUE(world().raycast({0.5f, 10, 0}, {0, -2, 0}, 100, hit));
  EXPECT_EQ(hit.object, obj("Cart/Seat"));
  EXPECT_EQ(hit.collider, &component<engine::BoxCollider>("Cart/Seat"));
  EXPECT_EQ(hit.rigidBody, &body("Cart"));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-3f);

  ASSERT_TRUE(world().raycast({-0.5f, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.object, obj("Cart/Bar"));

  // Ignoring a body leaves out the colliders of its children too: Seat would be met first, but the
  // ray goes on to the floor at y = 0. The argument before it keeps triggers excluded.
  ASSERT_TRUE(world().raycast({0.5f, 10, 0}, {0, -1, 0}, 100, hit, false, &body("Cart")));
  EXPECT_EQ(hit.object, obj("Floor"));
  EXPECT_EQ(hit.rigidBody, nullptr);
  EXPECT_NEAR(hit.distance, 10, 1e-3f);

  // With triggers included, Fog's top at y = 3.5 comes before the seat's at 1.5.
  ASSERT_TRUE(world().raycast({0.5f, 10, 0}, {0, -1, 0}, 100, hit, true));
  EXPECT_EQ(hit.object, obj("Fog"));
  // This ray ends at y = 5, still above everything in the scene.
  EXPECT_FALSE(world().raycast({0.5f, 10, 0}, {0, -1, 0}, 5, hit));  // too short
  EXPECT_FALSE(world().raycast({0.5f, 10, 0}, {0, 1, 0}, 100, hit));
}

TEST_F(PhysicsWorldTest, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  loadSceneJson(sceneWith(R"(
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})"));
  steps(1);
  EXPECT_EQ(world().bodyCount(), 1);
  EXPECT_EQ(world().staticColliderCount(), 1);
  RaycastHit hit;
  obj("Crate")->setActive(false);
  // Checked without a step, because deactivating has to take the body out of the world at once;
  // otherwise the ray below would still meet the crate.
  EXPECT_EQ(world().bodyCount(), 0);
  ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.object, obj("Floor"));
  obj("Crate")->setActive(true);
  EXPECT_EQ(world().bodyCount(), 1);
  ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.object, obj("Crate"));
  // Back in the world the crate has to be held by the floor again, not just be counted and found
  // by rays.
  steps(50);
  EXPECT_NEAR(obj("Crate")->transform().position().y, 0.5f, 0.03f);

  eng().destroy(obj("Crate"));
  eng().destroy(obj("Floor"));
  // Unlike setActive, destroy is given a frame to take effect before the counts are read.
  frames(1);
  EXPECT_EQ(world().bodyCount(), 0);
  EXPECT_EQ(world().staticColliderCount(), 0);
  EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
}

// Built on EngineFixture because PhysicsFixture adds its world in the constructor, before a scene
// could be loaded. Here the components are registered but there is no world yet.
class LateWorldTest : public testing_support::EngineFixture {
 protected:
  LateWorldTest() { engine::registerPhysicsComponents(eng().types()); }
};

TEST_F(LateWorldTest, AWorldAddedLaterTakesInTheComponentsAlreadyEnabled) {
  loadSceneJson(sceneWith(R"({"name": "Crate", "position": [0, 3, 0], "components": [{"type": "RigidBody"},
    {"type": "BoxCollider"}]})"));
  frames(10);
  // An exact comparison is right here: without a world nothing moves the crate, so its height is
  // still the value that was loaded.
  EXPECT_EQ(obj("Crate")->transform().position().y, 3.0f);
  auto& late = eng().addSystem(std::make_unique<engine::PhysicsWorld>(eng()));
  EXPECT_EQ(engine::physics(eng()), &late);
  // The body is counted before any frame has run, so adding the world is enough to take it in.
  EXPECT_EQ(late.bodyCount(), 1);
  frames(30);
  EXPECT_LT(obj("Crate")->transform().position().y, 3.0f);
}

}  // namespace

namespace {

// Long road slabs and a huge ground box: every ray straight down meets the top face where it is,
// and a ray across a box's end face at a slant meets that face.
TEST_F(PhysicsWorldTest, RaysMeetLongThinAndHugeBoxesExactly) {
  loadSceneJson(sceneWith(R"(
    {"name": "Road", "position": [0, -0.05, 0], "components": [{"type": "BoxCollider", "size": [10, 0.1, 200]}]},
    {"name": "Ground", "position": [3000, -0.5, 0], "components": [{"type": "BoxCollider", "size": [1400, 1, 1400]}]},
    {"name": "Turned", "position": [0, 5, 500], "rotation": [0, 30, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 400]}]})"));
  // The fixed seed repeats the same rays on every run, so a failure can be reproduced.
  engine::Random random(7);
  RaycastHit hit;
  int misses = 0;
  float worst = 0;
  for (int i = 0; i < 400; ++i) {
    const bool road = i % 2 == 0;
    // The factors keep the rays just inside the edges: x within ±4.9 of the road's ±5, and ±695 of
    // the ground's ±700.
    const float x = road ? (random.value() - 0.5f) * 9.8f : 3000 + (random.value() - 0.5f) * 1390;
    const float z = road ? (random.value() - 0.5f) * 199 : (random.value() - 0.5f) * 1390;
    // Starting at y = 1 with a length of 2, the ray ends at y = -1, so it has to cross the top
    // faces at y = 0.
    if (!world().raycast({x, 1, z}, {0, -1, 0}, 2, hit)) {
      ++misses;
      // After a miss there is no new hit to measure, so it is only counted.
      continue;
    }
    // Both boxes are placed with their top at y = 0 (-0.05 + 0.05 and -0.5 + 0.5), so the height
    // of the hit is itself the error.
    worst = std::max(worst, std::fabs(hit.point.y));
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  }
  EXPECT_EQ(misses, 0);
  EXPECT_LT(worst, 1e-3f);
  // The turned box's top face, 5.5 m up, wherever a ray comes down on it.
  for (float along : {-180.0f, 0.0f, 150.0f}) {
    // Walks along the box's own length by applying its 30° turn. For 150 that gives x = 75 and z ≈
    // 630, far outside the box's 10 m width had it not been turned, so a hit there shows the
    // rotation is respected.
    const engine::Vec3 p = engine::Vec3{0, 0, 500} + engine::Quat::euler(0, 30, 0) * engine::Vec3{0, 0, along};
    ASSERT_TRUE(world().raycast({p.x, 20, p.z}, {0, -1, 0}, 30, hit));
    EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
    EXPECT_EQ(hit.object, obj("Turned"));
  }
}

}  // namespace

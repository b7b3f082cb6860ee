// The shipped traffic cars on the road: a car keeps to its lane and takes the turn at the junction,
// brakes for the player in its way and drives on once the way is free, stops short of a rider's rag
// doll or a fallen bike lying on the road without touching it, waits without pushing when
// it is placed where another body stands, backs off and steers round what has blocked it for 10 s,
// and never sees the cars of another engine in the same process.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/progress_store.h"
#include "engine/engine_components.h"
#include "engine/physics/rigid_body.h"
#include "game/bike/ragdoll.h"
#include "game/game_fixture.h"
#include "sdk/city/saic_smart_ai_car.h"
#include "sdk/city/traffic_car.h"

namespace {

using engine::Vec3;

// A flat ground; lane A runs 60 m along +z from the origin into a junction, whose only way out is
// lane B, a right turn onto +x at z = 68.
std::string roadScene(const std::string& extraObjects = "", Vec3 carAt = {0, 0, 0}) {
  std::string a, b;
  for (int i = 0; i <= 6; ++i)
    a += std::string(i ? ", " : "") + R"({"name": "W)" + std::to_string(i) + R"(", "position": [0, 0, )" +
         std::to_string(i * 10) + "]}";
  for (int i = 0; i <= 12; ++i)
    b += std::string(i ? ", " : "") + R"({"name": "W)" + std::to_string(i) + R"(", "position": [)" +
         std::to_string(8 + i * 10) + R"(, 0, 68], "rotation": [0, 90, 0]})";
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
    {"name": "Paths", "children": [
      {"name": "A", "components": [{"type": "WaypointContainer", "next": ["/Paths/B"], "junction": [4, 0, 64]}],
       "children": [)" +
         a + R"(]},
      {"name": "B", "components": [{"type": "WaypointContainer"}], "children": [)" +
         b + R"(]}]},
    {"prefab": "car_hatchback", "name": "Car", "position": [)" +
         std::to_string(carAt.x) + ", " + std::to_string(carAt.y) + ", " + std::to_string(carAt.z) +
         R"(], "set": {"TrafficCar.path": "/Paths/A"}})" + extraObjects + "]}";
}

// A bike-sized body tagged "Player", standing.
std::string playerAt(Vec3 p) {
  return R"(, {"name": "Bike", "tag": "Player", "position": [)" + std::to_string(p.x) + ", " + std::to_string(p.y) +
         ", " + std::to_string(p.z) + R"(], "components": [{"type": "RigidBody", "mass": 200},
      {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [0.8, 1.2, 2.1]}]})";
}

class TrafficDrivingTest : public testing_support::GameFixture {
 protected:
  TrafficDrivingTest() { useShippedPrefabs({"car_hatchback"}); }
  engine::Object& car() { return *obj("Car"); }
  sdk::city::TrafficCar& driver() { return *car().getComponent<sdk::city::TrafficCar>(); }
  Vec3 at() { return car().transform().position(); }
  float speed() { return car().getComponent<engine::RigidBody>()->velocity().magnitude(); }
  // Runs for `seconds`, calling `each` after every frame; stops early when it returns true.
  float runUntil(float seconds, const std::function<bool()>& each) {
    const float dt = 1.0f / 60.0f;
    float t = 0;
    for (; t < seconds; t += dt) {
      frames(1, dt);
      if (each()) break;
    }
    return t;
  }
};

TEST_F(TrafficDrivingTest, KeepsToItsLaneAndTakesTheTurnAtTheJunction) {
  loadSceneJson(roadScene());
  float widest = 0, fastest = 0;
  const float took = runUntil(30, [&] {
    if (at().z < 55) widest = std::max(widest, std::fabs(at().x));
    fastest = std::max(fastest, speed());
    return at().x > 40;
  });
  EXPECT_LT(took, 30) << "never got 40 m along the lane after the turn; at " << at().x << ", " << at().z;
  EXPECT_LT(widest, 0.5f) << "left its lane on the straight";
  EXPECT_GT(fastest * 3.6f, driver().cruiseKmh * 0.8f) << "never came up to its cruise speed";
  EXPECT_NEAR(at().z, 68, 0.8f) << "not on lane B after the turn";
  EXPECT_EQ(driver().currentPath(), obj("Paths/B"));
  EXPECT_GT(car().transform().forward().x, 0.95f) << "not heading along lane B";
  EXPECT_FALSE(logged("Error")) << logText();
}

TEST_F(TrafficDrivingTest, BrakesForThePlayerInItsLaneAndDrivesOnOnceTheWayIsFree) {
  loadSceneJson(roadScene(playerAt({0, 0, 35})));
  engine::Object& bike = *obj("Bike");
  const Vec3 bikeWas = bike.transform().position();
  runSeconds(12);
  EXPECT_LT(speed(), 0.3f) << "still moving toward the player";
  const float nose = at().z + 1.95f, tail = bike.transform().position().z - 1.05f;
  EXPECT_GT(tail - nose, 0.5f) << "stopped too close to (or in) the player";
  EXPECT_LT(tail - nose, 8) << "stopped far short of the player";
  EXPECT_LT((bike.transform().position() - bikeWas).magnitude(), 0.05f) << "the car pushed the player";
  EXPECT_EQ(driver().heldBy(), "the player");
  EXPECT_EQ(driver().modeName(), "driving") << "gave up its lane for a player who may ride on";

  bike.transform().setPosition({30, 0, 20});  // the player rides off to the side
  const float took = runUntil(10, [&] { return at().z > 45; });
  EXPECT_LT(took, 10) << "did not get going again once the way was free";
}

TEST_F(TrafficDrivingTest, StopsShortOfARagdollLyingAcrossItsLaneWithoutTouchingItAndDrivesOnOnceItIsGone) {
  // The rider's rag doll in the seated pose, tipped onto its side across the lane at z = 32.
  loadSceneJson(roadScene(R"(, {"name": "Seat", "position": [0, 0.45, 32], "rotation": [0, 0, 90]})"));
  engine::Object* doll =
      game::ragdoll::build(eng(), game::ragdoll::readPose(nullptr, obj("Seat")->transform()), nullptr);
  const auto bodies = game::ragdoll::bodies(*doll);
  runSeconds(2);  // it falls onto the road and settles while the car comes up
  std::vector<Vec3> lay;
  float nearest = 1e6f;
  for (engine::RigidBody* rb : bodies) {
    lay.push_back(rb->position());
    nearest = std::min(nearest, rb->position().z);
  }
  ASSERT_LT(lay[0].y, 0.4f) << "the rag doll is not lying on the road";
  runSeconds(10);
  EXPECT_LT(speed(), 0.3f) << "still moving toward the rag doll";
  // The body nearest the car reaches about 0.15 m toward it beyond its centre.
  const float room = nearest - 0.15f - (at().z + 1.95f);
  EXPECT_GT(room, 0.5f) << "stopped too close to (or on) the rag doll";
  EXPECT_LT(room, 8) << "stopped far short of the rag doll";
  float moved = 0;
  for (size_t i = 0; i < bodies.size(); ++i) moved = std::max(moved, (bodies[i]->position() - lay[i]).magnitude());
  EXPECT_LT(moved, 0.05f) << "the car pushed the rag doll";
  EXPECT_NE(driver().heldBy().find("Ragdoll"), std::string::npos) << "held by " << driver().heldBy();

  eng().destroy(doll);
  const float took = runUntil(10, [&] { return at().z > 45; });
  EXPECT_LT(took, 10) << "did not get going again once the way was free";
}

TEST_F(TrafficDrivingTest, StopsShortOfLowBodiesInItsLaneButNotOfOnesBesideIt) {
  // Bodies lower than the car's nose: each lies with its near side at z = 30.
  struct Case {
    const char* what;
    std::string body;
    bool inTheWay;
  };
  const Case cases[] = {
      // The riderless bike on its side across the lane, its wheel in the lane and its middle beside it.
      {"a fallen bike", R"({"name": "Bike", "tag": "Player", "position": [1.8, 0.2, 30.4], "components": [
          {"type": "RigidBody", "mass": 200}, {"type": "BoxCollider", "size": [2.1, 0.4, 0.8]}]})",
       true},
      {"a loose crate", R"({"name": "Crate", "position": [0.3, 0.15, 30.2], "components": [
          {"type": "RigidBody", "mass": 20}, {"type": "BoxCollider", "size": [0.5, 0.3, 0.4]}]})",
       true},
      {"a crate beside the lane", R"({"name": "Crate", "position": [2.5, 0.15, 30.2], "components": [
          {"type": "RigidBody", "mass": 20}, {"type": "BoxCollider", "size": [0.5, 0.3, 0.4]}]})",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadSceneJson(roadScene(", " + c.body));
    engine::RigidBody* body = nullptr;
    for (engine::RigidBody* rb : eng().findAllComponents<engine::RigidBody>())
      if (&rb->object() != &car()) body = rb;
    ASSERT_NE(body, nullptr);
    runSeconds(0.5f);
    const Vec3 was = body->position();
    runSeconds(10);
    if (!c.inTheWay) {
      EXPECT_GT(at().z, 40) << "held by " << driver().heldBy();
      continue;
    }
    EXPECT_LT(speed(), 0.3f) << "still moving toward it";
    const float room = 30 - (at().z + 1.95f);
    EXPECT_GT(room, 0.5f) << "stopped too close to (or on) it";
    EXPECT_LT(room, 8) << "stopped far short of it";
    EXPECT_LT((body->position() - was).magnitude(), 0.05f) << "the car pushed it";
  }
}

TEST_F(TrafficDrivingTest, PlacedOnThePlayerItWaitsWithoutPushingAndDrivesOnceThePlaceIsClear) {
  loadSceneJson(roadScene(playerAt({0.3f, 0, 0.5f})));
  engine::Object& bike = *obj("Bike");
  const Vec3 bikeWas = bike.transform().position();
  runSeconds(3);
  EXPECT_EQ(driver().modeName(), "waiting");
  EXPECT_FALSE(driver().solid());
  EXPECT_LT((bike.transform().position() - bikeWas).magnitude(), 0.05f) << "the car popped the player away";
  EXPECT_LT(std::fabs(at().z), 0.3f) << "drove off while its place was taken";

  bike.transform().setPosition({30, 0, 0});
  runSeconds(1);
  EXPECT_TRUE(driver().solid());
  EXPECT_EQ(driver().modeName(), "driving");
  runSeconds(3);
  EXPECT_GT(at().z, 3) << "did not drive once its place was clear";
}

TEST_F(TrafficDrivingTest, PlacedOnAPlayerWhoStaysItDrivesThroughWithoutPushingOnceItHasWaitedLong) {
  loadSceneJson(roadScene(playerAt({0.3f, 0, 0.5f})));
  engine::Object& bike = *obj("Bike");
  const Vec3 bikeWas = bike.transform().position();
  runSeconds(driver().passThroughSeconds - 1);
  EXPECT_LT(std::fabs(at().z), 0.3f) << "left before it had waited long";
  runSeconds(12);
  EXPECT_GT(at().z, 15) << "never drove through the place that did not clear";
  EXPECT_TRUE(driver().solid()) << "not solid again once clear of the player";
  EXPECT_LT((bike.transform().position() - bikeWas).magnitude(), 0.05f) << "the car pushed the player";
}

TEST_F(TrafficDrivingTest, BlockedTenSecondsByAWallItBacksOffAndSteersRoundIt) {
  // A low wall across the lane at z = 20, leaving room on the left.
  loadSceneJson(roadScene(R"(, {"name": "Wall", "position": [0.5, 0.5, 20], "components": [
      {"type": "BoxCollider", "size": [3, 1, 0.4]}]})"));
  float stoppedAt = -1, backedAt = -1, t = 0;
  const float took = runUntil(60, [&] {
    t += 1.0f / 60.0f;
    if (stoppedAt < 0 && t > 2 && speed() < 0.1f) stoppedAt = t;
    if (backedAt < 0 && driver().modeName() == "backing") backedAt = t;
    return at().z > 26;
  });
  ASSERT_GT(stoppedAt, 0) << "never stopped for the wall";
  ASSERT_GT(backedAt, 0) << "never backed off";
  EXPECT_NEAR(backedAt - stoppedAt, driver().blockedSeconds, 1.0f) << "backed off after the wrong wait";
  EXPECT_LT(took, 60) << "never got round the wall; at " << at().x << ", " << at().z << " " << driver().modeName();
  EXPECT_GT(std::fabs(at().x), 1.5f) << "went through the wall rather than round it";
  runUntil(10, [&] { return at().z > 52; });
  EXPECT_LT(std::fabs(at().x), 0.8f) << "did not come back into its lane after the wall";
}

TEST_F(TrafficDrivingTest, StuckBesideItsLaneWithNothingInTheWayItGoesBackOntoTheLane) {
  // Beside its lane with no drive left: it means to move, nothing it sees holds it, and it stands.
  loadSceneJson(roadScene("", {3, 0, 10}));
  car().getComponent<sdk::city::SAICSmartAICar>()->maxMotorTorque = 0;
  runSeconds(driver().stuckSeconds - 1);
  EXPECT_NEAR(at().x, 3, 0.3f) << "moved before it had stood for long";
  runSeconds(2);
  EXPECT_NEAR(at().x, 0, 0.3f) << "not back on its lane";
  EXPECT_NEAR(at().z, 10, 1.5f) << "not where it left its lane";
  EXPECT_GT(car().transform().forward().z, 0.99f) << "not facing along its lane";
  EXPECT_LT(driver().stillFor(), 2);
}

TEST_F(TrafficDrivingTest, ACarInAnotherEngineIsNotInTheWay) {
  // Another engine in the process holds a car standing in the middle of lane A.
  engine::Engine::Config cfg;
  cfg.assetDir = assetDir();
  engine::Engine other(cfg);
  engine::registerEngineComponents(other.types());
  sdk::registerComponents(other.types());
  game::registerComponents(other.types());
  engine::addPlatformSystems(other, true);
  other.setStore(engine::ProgressStore::inMemory(other.log()));
  writeSceneFile("Other", roadScene(R"(, {"name": "Wall", "position": [0, 0.5, 36], "components": [
      {"type": "BoxCollider", "size": [3, 1, 0.4]}]})",
                                    {0, 0, 24}));
  ASSERT_TRUE(other.loadSceneNow("Other"));
  for (int i = 0; i < 120; ++i) other.frame(1.0f / 60.0f);

  loadSceneJson(roadScene());
  const float took = runUntil(8, [&] {
    other.frame(1.0f / 60.0f);
    return at().z > 40;
  });
  EXPECT_LT(took, 8) << "held up at " << at().z << " by " << driver().heldBy();
}

}  // namespace

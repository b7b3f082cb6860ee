// The rider coming off the bike: each rule that throws the rider on both sides of its threshold,
// the rag doll (holding together, coming to rest, wearing the rider's looks), the chase camera's
// switch to its hips and back, every way of getting back on, and a paused ride.

#include "game/bike/rider_crash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike/bike_controller.h"
#include "game/bike/control_hub.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/keyboard_controls.h"
#include "game/bike/motorbike_controller.h"
#include "game/bike/ragdoll.h"
#include "game/game_fixture.h"

namespace {

using engine::Quat;
using engine::Vec3;
using testing_support::GameFixture;

// Flat ground with a wall across +z at z = 30, a repair shop's wall at x = 30, a pool of water at
// x = -30, a building at x = 60 beside a street volume, five spawn points, the hub with the
// button adapter, the chase camera and the naked bike.
std::string crashScene() {
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
    {"name": "Wall", "position": [0, 1.5, 30], "components": [{"type": "BoxCollider", "size": [30, 3, 0.5]}]},
    {"name": "RepairShop", "tag": "Repair", "position": [30, 1.5, 0], "components": [{"type": "BoxCollider", "size": [0.5, 3, 30]}]},
    {"name": "Pool", "tag": "Water", "position": [-30, 0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10], "isTrigger": true}]},
    {"name": "Building", "position": [60, 5, 0], "components": [{"type": "BoxCollider", "size": [10, 10, 10]}]},
    {"name": "Street", "tag": "Street", "position": [60, 0, 14], "components": [{"type": "BoxCollider", "center": [0, 0.75, 0], "size": [40, 1.5, 16], "isTrigger": true}]},
    {"name": "Spawns", "children": [{"name": "S1", "position": [0, 0.9, -40]}, {"name": "S2", "position": [0, 0.9, -40]},
      {"name": "S3", "position": [0, 0.9, -40]}, {"name": "S4", "position": [0, 0.9, -40]}, {"name": "S5", "position": [0, 0.9, -40]}]},
    {"name": "RespawnText", "active": false},
    {"name": "Splash", "active": false},
    {"name": "gameScenario", "components": [{"type": "controlHub"}, {"type": "keyboardControls"}]},
    {"name": "Esp"},
    {"prefab": "bike_naked", "name": "Bike", "position": [0, 0.9, 0],
     "set": {"BikeController.EspText": "/Esp",
             "Respawn.spawnPoints": ["/Spawns/S1", "/Spawns/S2", "/Spawns/S3", "/Spawns/S4", "/Spawns/S5"],
             "Respawn.TextField": "/RespawnText", "Respawn.splashSound": "/Splash"}},
    {"name": "Camera", "tag": "Camera", "position": [0, 3, -6], "components": [
      {"type": "PlayerTarget"}, {"type": "HelicopterCamera", "distance": 5, "height": 2}, {"type": "PerfectMouseLook"}]}]})";
}

// The ways a bike falls, for the tests of how the bike and the rag doll come to rest.
struct CrashKind {
  const char* what;
  float kmh, lean, roll;  // lean: held until the rider comes off; roll: turned over at once
};
const CrashKind kCrashKinds[] = {{"into the wall at 60 km/h", 60, 0, 0},
                                 {"from a held lean at 15 km/h", 15, 84, 0},
                                 {"from a held lean standing", 0, 82, 0},
                                 {"rolled over at 10 km/h", 10, 0, 120},
                                 {"onto its roof standing", 0, 0, 175}};

class RiderCrashTest : public GameFixture {
 protected:
  void load() {
    useShippedPrefabs({"bike_naked", "bike_wheel"});
    loadSceneJson(crashScene());
    step(75);  // standing on its wheels
  }
  void step(int n = 1) { frames(n, eng().time().fixedStep()); }
  engine::Object& bike() { return *obj("Bike"); }
  game::BikeController& ctl() { return *bike().getComponent<game::BikeController>(); }
  game::RiderCrash& rider() { return *bike().getComponent<game::RiderCrash>(); }
  engine::RigidBody& body() { return *bike().getComponent<engine::RigidBody>(); }
  game::controlHub& hub() { return *obj("gameScenario")->getComponent<game::controlHub>(); }
  game::HelicopterCamera& cam() { return *obj("Camera")->getComponent<game::HelicopterCamera>(); }
  bool fallen() { return bike().getComponent<game::MotorbikeController>()->fallen; }
  // The rider model on show: the bike's active child named "Rider…" or "Character…" (the crash
  // keeps the one it hid).
  engine::Object* riderModel() {
    if (engine::Object* hidden = rider().riderModel.get()) return hidden;
    // The bike's riders: the one of the four on show.
    for (int i = 1; i <= 4; ++i)
      if (engine::Object* r = bike().findChild("Riders/Rider" + std::to_string(i)); r && r->activeSelf()) return r;
    return nullptr;
  }
  engine::Object* hips() {
    engine::Object* doll = eng().findWithTag("Ragdoll");
    return doll ? doll->findChild("Armature/Hips") : nullptr;
  }

  // Puts the bike at (x, z) facing `yaw`, moving at `kmh` along its heading.
  void launch(float x, float z, float yaw, float kmh) {
    bike().transform().setPositionAndRotation({x, bike().transform().position().y, z}, Quat::euler(0, yaw, 0));
    body().setVelocity(bike().transform().forward() * (kmh / 3.6f));
    body().setAngularVelocity({});
  }
  // Steps until the rider is off or `seconds` have passed; true when off.
  bool rideUntilCrash(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
      step();
      if (ctl().crashed) return true;
    }
    return false;
  }
  // Rides into the wall, or falls from a held lean or rolled over, until the rider is off.
  void crashAs(const CrashKind& k) {
    if (k.lean == 0 && k.roll == 0) {
      launch(0, 20, 0, k.kmh);
    } else {
      launch(0, -20, 0, k.kmh);
      bike().transform().setRotation(Quat::euler(0, 0, k.roll));
      for (int i = 0; i < 50 && !ctl().crashed && k.lean != 0; ++i) {
        bike().transform().setRotation(Quat::euler(0, 0, k.lean));
        body().setAngularVelocity({});
        step();
      }
    }
    ASSERT_TRUE(rideUntilCrash(2));
  }
  // A crash into the wall at 60 km/h, then 2 s for the rag doll to tumble.
  void crashIntoWall() {
    launch(0, 20, 0, 60);
    ASSERT_TRUE(rideUntilCrash(2));
    step(100);
  }
  // Steps until the rider is back on (at most `seconds`); true when back.
  bool waitUntilBackOn(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
      step();
      if (!ctl().crashed) return true;
    }
    return false;
  }
  void expectBackOnTheBike(const std::string& how) {
    SCOPED_TRACE(how);
    step(3);
    EXPECT_FALSE(ctl().crashed);
    EXPECT_FALSE(fallen());
    ASSERT_NE(riderModel(), nullptr);
    EXPECT_TRUE(riderModel()->activeSelf());
    EXPECT_EQ(eng().findWithTag("Ragdoll"), nullptr);
    EXPECT_EQ(cam().target.object(), &bike());
    EXPECT_GT(bike().transform().up().y, 0.98f);  // upright
  }
};

TEST_F(RiderCrashTest, AnImpactThrowsTheRiderAboveItsThresholdAndNotBelowOrAtARepairPoint) {
  struct Case {
    const char* what;
    float x, z, yaw, kmh;
    bool off;
  };
  const Case cases[] = {
      {"the wall head-on at 48 km/h", 0, 20, 0, 48, true},
      {"the wall head-on at 32 km/h", 0, 20, 0, 32, false},
      {"a 30 degree scrape at 60 km/h", -12, 27, 60, 60, false},
      {"the repair point head-on at 70 km/h", 20, 0, 90, 70, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    launch(c.x, c.z, c.yaw, c.kmh);
    EXPECT_EQ(rideUntilCrash(2), c.off);
    if (c.off) {
      EXPECT_EQ(rider().crashCause, "impact");
      EXPECT_GT(rider().crashImpactKmh, rider().impactKmh);
    }
  }
  // The threshold is the field's: raised above the approach, the same hit keeps the rider on.
  load();
  rider().impactKmh = 55;
  launch(0, 20, 0, 48);
  EXPECT_FALSE(rideUntilCrash(2));
}

TEST_F(RiderCrashTest, ALeanPastTheLimitThrowsTheRiderOnlyOnceHeldAndUpsideDownAtOnce) {
  load();
  // The bike held at a lean: above the limit for less than the hold time twice, then long enough.
  auto holdLean = [&](float lean, int steps) {
    for (int i = 0; i < steps && !ctl().crashed; ++i) {
      bike().transform().setRotation(Quat::euler(0, 0, lean));
      body().setVelocity({});
      body().setAngularVelocity({});
      step();
    }
  };
  holdLean(85, 18);  // 0.36 s
  holdLean(70, 1);
  holdLean(-85, 18);
  EXPECT_FALSE(ctl().crashed);
  holdLean(75, 30);
  EXPECT_FALSE(ctl().crashed);
  holdLean(-85, 21);  // 0.42 s
  EXPECT_TRUE(ctl().crashed);
  EXPECT_EQ(rider().crashCause, "lean");

  load();
  bike().transform().setRotation(Quat::euler(0, 0, 150));
  step();
  EXPECT_TRUE(ctl().crashed);
  EXPECT_EQ(rider().crashCause, "upside down");
}

TEST_F(RiderCrashTest, ALandingOnTheFrontWheelThrowsTheRiderOnlyWellNoseDown) {
  for (float pitch : {60.0f, 30.0f}) {
    SCOPED_TRACE(pitch);
    load();
    const float h = rider().ridingHeight();
    bike().transform().setPositionAndRotation({0, h + 3, -20}, Quat::euler(pitch, 0, 0));
    body().setVelocity({0, 0, 40 / 3.6f});
    body().setAngularVelocity({});
    const bool off = rideUntilCrash(2.5f);
    EXPECT_EQ(off, pitch > rider().noseDownLimit);
    if (off) {
      EXPECT_EQ(rider().crashCause, "nose down");
    }
  }
}

TEST_F(RiderCrashTest, TheRagdollTakesTheRidersPlaceAndLooksAndHoldsTogetherUnderAHardHit) {
  load();
  // The rider model's parts as they stood in the step before the crash, to compare the rag doll's
  // copies with.
  std::vector<std::pair<std::string, Vec3>> parts;
  launch(0, 20, 0, 60);
  for (int i = 0; i < 100 && !ctl().crashed; ++i) {
    parts.clear();
    forEachInTree(*riderModel(), [&](engine::Object& p) {
      if (p.getComponent<engine::MeshRenderer>()) parts.emplace_back(p.name(), p.transform().position());
    });
    step();
  }
  ASSERT_TRUE(ctl().crashed);
  rider().getBackOnDelay = 100;  // the rag doll stays for the whole watch
  engine::Object* doll = eng().findWithTag("Ragdoll");
  ASSERT_NE(doll, nullptr);
  EXPECT_EQ(eng().findAllWithTag("Ragdoll").size(), 1u);
  EXPECT_FALSE(riderModel()->activeSelf());
  ASSERT_NE(hips(), nullptr);
  EXPECT_NE(hips()->getComponent<engine::RigidBody>(), nullptr);
  const auto bodies = game::ragdoll::bodies(*doll);
  EXPECT_EQ(bodies.size(), 11u);
  // Every part of the rider is worn by the rag doll, where the part was, in its colour.
  int worn = 0;
  for (const auto& [name, at] : parts) {
    engine::Object* copy = nullptr;
    forEachInTree(*doll, [&](engine::Object& o) {
      if (o.name() == name && o.getComponent<engine::MeshRenderer>()) copy = &o;
    });
    if (!copy) continue;
    ++worn;
    EXPECT_LT(engine::distance(copy->transform().position(), at), 0.6f) << name;  // one step of tumbling
    engine::Object* original = nullptr;
    forEachInTree(*riderModel(), [&](engine::Object& o) {
      if (o.name() == name) original = &o;
    });
    ASSERT_NE(original, nullptr) << name;
    EXPECT_EQ(copy->getComponent<engine::MeshRenderer>()->color, original->getComponent<engine::MeshRenderer>()->color)
        << name;
  }
  EXPECT_EQ(worn, static_cast<int>(parts.size()));
  // Thrown with the bike's speed into the wall: even in the hit, with a limb caught between the
  // body and the wall, every joint stays within a few degrees of its limits and together, and
  // every body stays on the rag doll.
  float worstHinge = 0, worstCone = 0, worstGap = 0, farthest = 0, settledGap = 0;
  for (int i = 0; i < 250; ++i) {
    float gapNow = 0;
    step();
    const Vec3 centre = hips()->transform().position();
    forEachInTree(*doll, [&](engine::Object& o) {
      for (auto* h : o.getComponents<engine::HingeJoint>()) {
        worstHinge = std::max({worstHinge, h->minAngle - h->angle(), h->angle() - h->maxAngle});
        Vec3 a, b;
        Quat qa, qb;
        h->ownFrame(a, qa);
        h->connectedFrame(b, qb);
        gapNow = std::max(gapNow, engine::distance(a, b));
      }
      for (auto* c : o.getComponents<engine::ConeTwistJoint>()) {
        worstCone = std::max(worstCone, c->limitUse());
        Vec3 a, b;
        Quat qa, qb;
        c->ownFrame(a, qa);
        c->connectedFrame(b, qb);
        gapNow = std::max(gapNow, engine::distance(a, b));
      }
    });
    worstGap = std::max(worstGap, gapNow);
    if (i >= 200) settledGap = std::max(settledGap, gapNow);
    for (auto* rb : bodies) farthest = std::max(farthest, engine::distance(rb->transform().position(), centre));
  }
  EXPECT_LT(worstHinge, 3);     // degrees past a hinge's range
  EXPECT_LT(worstCone, 1.15f);  // 1 is the cone's edge
  EXPECT_LT(worstGap, 0.03f);   // metres between a joint's two anchors
  EXPECT_LT(settledGap, 0.02f);
  EXPECT_LT(farthest, 1.3f);
}

TEST_F(RiderCrashTest, TheRiderFliesOnAtTheSpeedTheBikeHadBeforeTheHit) {
  // The hit that throws the rider stops and spins the bike; the rider, not held to the seat, goes
  // on as the seat moved, into the wall, and loses that speed there rather than in the air.
  load();
  rider().getBackOnDelay = 100;
  launch(0, 20, 0, 60);
  Vec3 before;
  for (int i = 0; i < 100 && !ctl().crashed; ++i) {
    before = body().velocity();
    step();
  }
  ASSERT_TRUE(ctl().crashed);
  ASSERT_NE(hips(), nullptr);
  const Vec3 thrown = hips()->getComponent<engine::RigidBody>()->velocity();
  EXPECT_GT(before.z, 12);
  EXPECT_LT(engine::distance(thrown, before), 3) << "thrown at " << thrown.z << " m/s, the bike rode at " << before.z;
}

TEST_F(RiderCrashTest, ATumblingRagdollInFlightFallsAsAStoneDoesAndGainsNoEnergy) {
  // Thrown off a bike that spins in the hit, the rag doll turns as one body; high in the air its
  // joints may only pass energy between its bodies, never make it, nor push it as a whole.
  for (const float spin : {5.0f, 10.0f, 20.0f, 30.0f}) {
    SCOPED_TRACE("spin " + std::to_string(spin) + " rad/s");
    loadSceneJson(R"({"objects": [{"name": "Seat", "position": [0, 200, 0]}]})");
    engine::Object* doll =
        game::ragdoll::build(eng(), game::ragdoll::readPose(nullptr, obj("Seat")->transform()), nullptr);
    const auto bodies = game::ragdoll::bodies(*doll);
    const Vec3 turn = Vec3{-0.15f, -0.12f, 1}.normalized() * spin, about = bodies[0]->worldCenterOfMass();
    float mass = 0;
    for (engine::RigidBody* rb : bodies) {
      rb->setDrag(0);  // so that the whole falls exactly as gravity says
      rb->setVelocity(Vec3{0, 0, 27} + engine::cross(turn, rb->worldCenterOfMass() - about));
      rb->setAngularVelocity(turn);
      mass += rb->mass();
    }
    auto momentum = [&] {
      Vec3 p;
      for (engine::RigidBody* rb : bodies) p = p + rb->velocity() * rb->mass();
      return p;
    };
    // The energy of the bodies' motion about their common centre.
    auto tumbling = [&] {
      const Vec3 v = momentum() * (1 / mass);
      float e = 0;
      for (engine::RigidBody* rb : bodies) e += 0.5f * rb->mass() * (rb->velocity() - v).sqrMagnitude();
      return e;
    };
    step();
    const Vec3 start = momentum() * (1 / mass);
    const float energy = tumbling();
    float gained = 0, pushed = 0;
    for (int i = 1; i <= 150; ++i) {
      step();
      gained = std::max(gained, tumbling() - energy);
      const Vec3 falling = start + Vec3{0, -9.81f, 0} * (i * eng().time().fixedStep());
      pushed = std::max(pushed, engine::distance(momentum() * (1 / mass), falling));
    }
    EXPECT_LT(gained, 0.02f * energy);  // joules
    EXPECT_LT(pushed, 0.3f);            // m/s off a free fall
  }
}

TEST_F(RiderCrashTest, TheRagdollComesToRestOnFlatGroundWithinFiveSeconds) {
  load();
  rider().Crash("test");
  engine::Object* doll = eng().findWithTag("Ragdoll");
  ASSERT_NE(doll, nullptr);
  const auto bodies = game::ragdoll::bodies(*doll);
  int asleepAt = -1;
  for (int i = 0; i < 250 && asleepAt < 0; ++i) {
    step();
    if (std::all_of(bodies.begin(), bodies.end(), [](engine::RigidBody* rb) { return rb->isSleeping(); })) asleepAt = i;
  }
  EXPECT_GE(asleepAt, 0) << "not every body asleep after 5 s";
  EXPECT_GT(hips()->transform().position().y, 0.05f);  // on the ground, not through it
}

TEST_F(RiderCrashTest, TheFallenBikeComesToRestWhereverItFellAndRidesOnItsOwnShapeAgain) {
  // On its round riding shape a bike lying on its side rolled back onto its wheels, which threw it
  // down again: it rocked for as long as it lay there. However it fell, it lies still within a
  // few seconds.
  for (const CrashKind& k : kCrashKinds) {
    SCOPED_TRACE(k.what);
    load();
    const auto ridingShapes = bike().getComponents<engine::Collider>();
    rider().getBackOnDelay = 100;
    ASSERT_NO_FATAL_FAILURE(crashAs(k));
    step(200);
    float fastest = 0, farthest = 0;
    const Vec3 lying = bike().transform().position();
    for (int i = 0; i < 100; ++i) {
      step();
      fastest = std::max({fastest, body().angularVelocity().magnitude(), body().velocity().magnitude()});
      farthest = std::max(farthest, engine::distance(bike().transform().position(), lying));
    }
    EXPECT_LT(fastest, 0.1f);  // rad/s and m/s over the fifth and sixth seconds
    EXPECT_LT(farthest, 0.02f);
    // Back on, it rides on its own colliders and wheels again.
    rider().GetBackOn();
    ASSERT_TRUE(waitUntilBackOn(0.5f));
    step(50);
    for (engine::Collider* c : bike().getComponents<engine::Collider>())
      EXPECT_EQ(c->enabled(), std::find(ridingShapes.begin(), ridingShapes.end(), c) != ridingShapes.end())
          << c->type().name;
    EXPECT_TRUE(ctl().coll_frontWheel->enabled());
    EXPECT_TRUE(ctl().coll_rearWheel->isGrounded());
  }
}

TEST_F(RiderCrashTest, TheFallenBikeLiesBesideOrOnTheRiderNeverThroughIt) {
  // The rag doll starts in the seat, inside the bike; however the two fall, they come to rest
  // apart or touching, the bike on the rider's legs at most. Nothing is thrown out of the bike,
  // and the rider never props the bike back onto its wheels.
  engine::PhysicsWorld* world = nullptr;
  for (const CrashKind& k : kCrashKinds) {
    SCOPED_TRACE(k.what);
    load();
    world = engine::physics(eng());
    ASSERT_NE(world, nullptr);
    rider().getBackOnDelay = 100;
    ASSERT_NO_FATAL_FAILURE(crashAs(k));
    const auto bodies = game::ragdoll::bodies(*eng().findWithTag("Ragdoll"));
    float thrown = 0;
    for (engine::RigidBody* rb : bodies) thrown = std::max(thrown, rb->velocity().magnitude());
    float fastest = 0, fastestSpin = 0, mostUpright = -1;
    for (int i = 0; i < 300; ++i) {
      step();
      for (engine::RigidBody* rb : bodies) {
        fastest = std::max(fastest, rb->velocity().magnitude());
        fastestSpin = std::max(fastestSpin, rb->angularVelocity().magnitude());
      }
      if (i > 50) mostUpright = std::max(mostUpright, bike().transform().up().y);
    }
    float deepest = 0;
    std::string which;
    for (engine::RigidBody* rb : bodies)
      if (const float d = world->separation(*rb, body()); d < deepest) {
        deepest = d;
        which = rb->object().name();
      }
    EXPECT_GT(deepest, -0.03f) << which << " lies " << -deepest * 100 << " cm inside the bike";
    EXPECT_LT(fastest, thrown + 4) << "a body flew out at " << fastest << " m/s";
    EXPECT_LT(fastestSpin, 50) << "rad/s";
    EXPECT_LT(mostUpright, 0.5f) << "the bike was propped back up";
    EXPECT_TRUE(rider().restTime > 0) << "the rag doll still moves after 6 s";
  }
}

TEST_F(RiderCrashTest, TheCameraFollowsTheHipsTheFrameAfterFallenAndTheBikeTheFrameAfterGettingBackOn) {
  load();
  EXPECT_FALSE(cam().SecondaryTarget);  // left empty: the camera looks for the rag doll
  launch(0, 20, 0, 60);
  bool wasFallen = false;
  for (int i = 0; i < 100 && !wasFallen; ++i) {
    EXPECT_EQ(cam().target.object(), &bike());
    step();
    wasFallen = fallen();
  }
  ASSERT_TRUE(wasFallen);
  // The rag doll was there before fallen turned true, and the camera took its hips at once after.
  ASSERT_NE(hips(), nullptr);
  EXPECT_EQ(cam().target.object(), hips());
  EXPECT_EQ(cam().parentRigidbody.get(), hips()->getComponent<engine::RigidBody>());
  step(50);
  EXPECT_EQ(cam().target.object(), hips());

  eng().input().queueButton("Reset", true);
  bool back = false;
  for (int i = 0; i < 10 && !back; ++i) {
    step();
    back = !fallen();
    EXPECT_NE(cam().target.object(), nullptr);  // never a rag doll that has gone
  }
  ASSERT_TRUE(back);
  EXPECT_EQ(cam().target.object(), &bike());
  step();
  EXPECT_EQ(eng().findWithTag("Ragdoll"), nullptr);
}

TEST_F(RiderCrashTest, ResetStandsTheBikeUpAtRidingHeightWhereItFell) {
  struct Way {
    const char* what;
    bool button;  // the button panel's Reset (a key, a pad, the RESET button) or the joysticks' one
  };
  for (Way way : {Way{"the Reset button", true}, Way{"the joysticks' reset", false}}) {
    load();
    ASSERT_NO_FATAL_FAILURE(crashIntoWall());
    const Vec3 fell = bike().transform().position();
    if (way.button) {
      eng().input().queueButton("Reset", true);
    } else {
      // Set within the frame, before its physics step: the restart step runs before anything
      // could stand the bike up.
      obj("gameScenario")->getComponent<game::keyboardControls>()->setEnabled(false);
      hub().restartBike = true;
    }
    ASSERT_TRUE(waitUntilBackOn(0.5f)) << way.what;
    eng().input().queueButton("Reset", false);
    hub().restartBike = false;
    const Vec3 at = bike().transform().position();
    EXPECT_NEAR(at.x, fell.x, 0.5f) << way.what;
    EXPECT_NEAR(at.z, fell.z, 1.3f) << way.what;
    // Lifted to riding height (plus the restart step's 0.1 m at most), not 0.1 m above its side.
    EXPECT_GT(at.y, rider().ridingHeight() - 0.05f) << way.what;
    EXPECT_LT(at.y, rider().ridingHeight() + 0.15f) << way.what;
    expectBackOnTheBike(way.what);
    step(100);
    EXPECT_TRUE(bike().getComponent<game::BikeController>()->coll_frontWheel->isGrounded()) << way.what;
    EXPECT_FALSE(ctl().crashed) << way.what;
  }
}

TEST_F(RiderCrashTest, BackOnByItselfThreeSecondsAfterTheRagdollComesToRest) {
  load();
  ASSERT_NO_FATAL_FAILURE(crashIntoWall());
  float restedFor = 0;
  bool back = false;
  for (int i = 0; i < 600 && !back; ++i) {
    restedFor = rider().restTime;
    step();
    back = !ctl().crashed;
  }
  ASSERT_TRUE(back);
  EXPECT_GE(restedFor, rider().getBackOnDelay - 0.03f);
  expectBackOnTheBike("by itself");
}

TEST_F(RiderCrashTest, WaterRepairAndAFullRestartEndACrashWhereTheyPutTheBike) {
  {
    load();
    ASSERT_NO_FATAL_FAILURE(crashIntoWall());
    rider().getBackOnDelay = 100;  // only the water may end it
    bike().transform().setPosition({-30, 0.6f, 0});
    ASSERT_TRUE(waitUntilBackOn(4));
    const Vec3 at = bike().transform().position();
    EXPECT_NEAR(at.x, 0, 0.3f);
    EXPECT_NEAR(at.z, -40, 0.3f);
    expectBackOnTheBike("the water");
  }
  {
    load();
    ASSERT_NO_FATAL_FAILURE(crashIntoWall());
    rider().getBackOnDelay = 100;
    launch(25, 0, 90, 20);  // the riderless bike slides into the repair shop
    ASSERT_TRUE(waitUntilBackOn(2));
    EXPECT_NEAR(bike().transform().position().x, -228.0281f, 0.5f);
    expectBackOnTheBike("a repair point");
  }
  {
    load();
    ASSERT_NO_FATAL_FAILURE(crashIntoWall());
    eng().input().queueKey("right shift", true);
    eng().input().queueButton("Reset", true);
    ASSERT_TRUE(waitUntilBackOn(0.5f));
    eng().input().queueKey("right shift", false);
    eng().input().queueButton("Reset", false);
    const Vec3 at = bike().transform().position();
    EXPECT_NEAR(at.x, 0, 0.05f);
    EXPECT_NEAR(at.z, -11, 0.05f);
    EXPECT_NEAR(at.y, 1.1f, 0.05f);
    expectBackOnTheBike("a full restart");
  }
}

TEST_F(RiderCrashTest, ABikeThatFellIntoABuildingStandsUpOnTheNearestStreet) {
  load();
  ASSERT_NO_FATAL_FAILURE(crashIntoWall());
  // Pushed inside the building's box, as a tumbling bike can be.
  bike().transform().setPosition({58, 0.4f, 1});
  EXPECT_TRUE(rider().standingPlace({58, 0.4f, 1}).z > 5);
  eng().input().queueButton("Reset", true);
  ASSERT_TRUE(waitUntilBackOn(0.5f));
  const Vec3 at = bike().transform().position();
  EXPECT_GT(at.z, 6.4f);  // inside the street volume (z 6 … 22), clear of the building (z up to 5)
  EXPECT_LT(at.z, 10);
  EXPECT_NEAR(at.x, 58, 0.1f);
  expectBackOnTheBike("out of a building");
}

TEST_F(RiderCrashTest, ACrashWaitsWhileTheGameIsPaused) {
  load();
  ASSERT_NO_FATAL_FAILURE(crashIntoWall());
  step(100);  // resting
  const float rested = rider().restTime;
  ASSERT_GT(rested, 0.5f);
  const Vec3 lying = bike().transform().position();
  eng().time().setTimeScale(0);
  eng().input().queueButton("Reset", true);
  frames(3);
  eng().input().queueButton("Reset", false);
  frames(400);  // far longer than the wait, in real time
  EXPECT_TRUE(ctl().crashed);
  EXPECT_TRUE(fallen());
  EXPECT_FLOAT_EQ(rider().restTime, rested);
  EXPECT_EQ(bike().transform().position(), lying);
  eng().time().setTimeScale(1);
  ASSERT_TRUE(waitUntilBackOn(rider().getBackOnDelay - rested + 0.2f));
  expectBackOnTheBike("after the pause");
}

}  // namespace

namespace {

TEST_F(RiderCrashTest, TheRagdollWearsWhicheverRiderModelIsOnShow) {
  load();
  // The bike carries four riders, of which the ride shows the chosen one: here the third.
  engine::Object* first = bike().findChild("Riders/Rider1");
  engine::Object* shown = bike().findChild("Riders/Rider3");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(shown, nullptr);
  first->setActive(false);
  shown->setActive(true);
  std::set<std::string> looks;  // "part colour" of the rider on show
  forEachInTree(*shown, [&](engine::Object& o) {
    if (auto* r = o.getComponent<engine::MeshRenderer>())
      looks.insert(o.name() + " " + engine::FieldCodec<engine::Color>::text(r->color));
  });
  rider().Crash("test");
  EXPECT_EQ(rider().riderModel.get(), shown);
  EXPECT_FALSE(shown->activeSelf());
  engine::Object* doll = eng().findWithTag("Ragdoll");
  ASSERT_NE(doll, nullptr);
  int parts = 0, wrong = 0;
  forEachInTree(*doll, [&](engine::Object& o) {
    if (auto* r = o.getComponent<engine::MeshRenderer>()) {
      ++parts;
      if (!looks.count(o.name() + " " + engine::FieldCodec<engine::Color>::text(r->color))) ++wrong;
    }
  });
  EXPECT_GT(parts, 10);
  EXPECT_EQ(wrong, 0);
  rider().GetBackOn();
  ASSERT_TRUE(waitUntilBackOn(0.5f));
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_FALSE(first->activeSelf());
}

}  // namespace

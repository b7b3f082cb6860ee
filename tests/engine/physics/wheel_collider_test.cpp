// Wheel colliders: suspension at rest, rolling, slip signs, brakes, a long fall, steering, what the
// wheel rays ignore, and the scene fields.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/physics_fixture.h"

using engine::Quat;
using engine::RigidBody;
using engine::Vec3;
using engine::WheelCollider;
using engine::WheelHit;
using testing_support::PhysicsFixture;
using testing_support::tiltDegrees;

namespace {

constexpr float kRadius = 0.5f;
constexpr float kMass = 1000;
// Rest: each wheel carries a quarter of the weight, so the spring sits past its target point by
// load / spring: travel 0.15 + 2452.5 / 35000, and the wheel centre (the car's origin height)
// rides d + r − travel above the ground.
constexpr float kRestTravel = 0.15f + kMass * 9.81f / 4 / 35000;
constexpr float kRestHeight = 0.3f + kRadius - kRestTravel;

const char* kWheelNames[] = {"FL", "FR", "RL", "RR"};

// A car: a body whose only collider is a slim box well above the wheel centres, so that without
// its wheels it would sink until that box met the ground.
std::string carScene(float height, const std::string& extraChildren = "", const std::string& extraObjects = "") {
  std::string wheels;
  const float x[] = {-0.8f, 0.8f, -0.8f, 0.8f}, z[] = {1.3f, 1.3f, -1.3f, -1.3f};
  for (int i = 0; i < 4; ++i) {
    wheels += std::string(i ? "," : "") + R"({"name": ")" + kWheelNames[i] + R"(", "position": [)" +
              std::to_string(x[i]) + ", 0, " + std::to_string(z[i]) +
              R"(], "components": [{"type": "WheelCollider"}]})";
  }
  return R"({"objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
    {"name": "Car", "position": [0, )" +
         std::to_string(height) + R"(, 0], "components": [{"type": "RigidBody", "mass": 1000},
      {"type": "BoxCollider", "center": [0, 0.6, 0], "size": [1.4, 0.3, 3.4]}],
     "children": [)" +
         wheels + extraChildren + "]}" + extraObjects + "]}";
}

class WheelColliderTest : public PhysicsFixture {
 protected:
  WheelCollider& wheel(const char* name) { return component<WheelCollider>(std::string("Car/") + name); }
  RigidBody& car() { return body("Car"); }
  void forAllWheels(void (*f)(WheelCollider&)) {
    for (const char* n : kWheelNames) f(wheel(n));
  }
  void settle() { steps(150); }
};

TEST_F(WheelColliderTest, SuspensionSettlesAtItsRestTravelAndHoldsTheBodyUp) {
  loadSceneJson(carScene(1.0f));
  settle();
  EXPECT_NEAR(obj("Car")->transform().position().y, kRestHeight, 0.01f);
  EXPECT_LT(car().velocity().magnitude(), 0.01f);
  float total = 0;
  for (const char* n : kWheelNames) {
    WheelHit hit;
    ASSERT_TRUE(wheel(n).getGroundHit(hit)) << n;
    EXPECT_TRUE(wheel(n).isGrounded());
    EXPECT_NEAR(wheel(n).suspensionCompression(), kRestTravel / 0.3f, 0.03f) << n;
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_EQ(hit.collider, &component<engine::BoxCollider>("Ground"));
    total += hit.force;
    Vec3 p;
    Quat q;
    wheel(n).getWorldPose(p, q);
    EXPECT_NEAR(p.y, kRadius, 1e-3f) << n;  // the drawn wheel stands on the ground
  }
  EXPECT_NEAR(total, kMass * 9.81f, kMass * 9.81f * 0.01f);
}

TEST_F(WheelColliderTest, WheelRaysIgnoreTriggersAndTheirOwnBody) {
  // A guard plate of the car's own right under the front-left wheel, and a trigger all around.
  loadSceneJson(carScene(1.0f,
                         R"(, {"name": "Guard", "position": [-0.8, -0.2, 1.3], "components": [
                              {"type": "BoxCollider", "size": [0.3, 0.05, 0.3]}]})",
                         R"(, {"name": "Fog", "position": [0, 0.5, 0], "components": [
                              {"type": "BoxCollider", "isTrigger": true, "size": [50, 2, 50]}]})"));
  settle();
  for (const char* n : kWheelNames) {
    WheelHit hit;
    ASSERT_TRUE(wheel(n).getGroundHit(hit)) << n;
    EXPECT_EQ(hit.collider, &component<engine::BoxCollider>("Ground")) << n;
    EXPECT_NEAR(hit.point.y, 0, 1e-3f) << n;
  }
  EXPECT_LT(tiltDegrees(*obj("Car")), 0.5f);
}

TEST_F(WheelColliderTest, FreeRollingRpmMatchesTheGroundSpeed) {
  loadSceneJson(carScene(kRestHeight));
  settle();
  car().setVelocity({0, 0, 12});
  steps(50);
  const float speed = car().velocity().magnitude();
  EXPECT_GT(speed, 11.0f);
  for (const char* n : kWheelNames) {
    EXPECT_NEAR(wheel(n).rpm(), speed * 60 / (2 * engine::kPi * kRadius), 1.0f) << n;
    WheelHit hit;
    wheel(n).getGroundHit(hit);
    EXPECT_NEAR(hit.forwardSlip, 0, 0.01f) << n;
    EXPECT_NEAR(hit.forwardDir.z, 1, 1e-3f);
    EXPECT_NEAR(hit.sidewaysDir.x, 1, 1e-3f);
  }
}

TEST_F(WheelColliderTest, DrivingSlipsNegativeAndBrakingPositiveWithoutEverReversingTheWheel) {
  loadSceneJson(carScene(kRestHeight));
  settle();
  wheel("RL").motorTorque = wheel("RR").motorTorque = 1500;
  steps(25);
  WheelHit driven, rolling;
  ASSERT_TRUE(wheel("RL").getGroundHit(driven));
  ASSERT_TRUE(wheel("FL").getGroundHit(rolling));
  EXPECT_LT(driven.forwardSlip, -0.05f);
  EXPECT_LT(std::fabs(rolling.forwardSlip), std::fabs(driven.forwardSlip));  // undriven wheels roll along
  EXPECT_GT(car().velocity().z, 1.5f);

  loadSceneJson(carScene(kRestHeight));
  settle();
  car().setVelocity({0, 0, 15});
  steps(25);
  for (const char* n : kWheelNames) wheel(n).brakeTorque = 2500;
  float speed = car().velocity().z;
  bool slipped = false;
  for (int i = 0; i < 250; ++i) {
    steps(1);
    WheelHit hit;
    ASSERT_TRUE(wheel("FL").getGroundHit(hit));
    slipped = slipped || hit.forwardSlip > 0.3f;
    for (const char* n : kWheelNames) ASSERT_GE(wheel(n).rpm(), 0) << n << " step " << i;
    // The car slows all the way; once stopped it may rock back on its springs a little.
    if (speed > 0.5f) {
      ASSERT_LE(car().velocity().z, speed + 1e-3f) << "step " << i;
    }
    ASSERT_GT(car().velocity().z, -0.5f) << "step " << i;
    speed = car().velocity().z;
  }
  EXPECT_TRUE(slipped);
  EXPECT_LT(car().velocity().magnitude(), 0.1f);
}

TEST_F(WheelColliderTest, BrakeLocksASpinningWheelInOneStepAndDampingSlowsAFreeOne) {
  loadSceneJson(carScene(50));
  car().setKinematic(true);  // hold the car up in the air
  WheelCollider& w = wheel("FL");
  w.motorTorque = 100;
  steps(10);
  // Spin-up: ω = torque·t / (m·r²/2), less a little damping.
  EXPECT_NEAR(w.rpm(), 100 * 0.2f / (20 * kRadius * kRadius / 2) * 60 / (2 * engine::kPi), 1.0f);
  w.motorTorque = 0;
  const float before = w.rpm();
  steps(50);
  EXPECT_LT(w.rpm(), before);  // the damping rate
  EXPECT_GT(w.rpm(), 0.8f * before);
  w.brakeTorque = 1e6f;
  steps(1);
  EXPECT_EQ(w.rpm(), 0.0f);
  EXPECT_FALSE(w.isGrounded());
}

TEST_F(WheelColliderTest, ALongFallLandsOnTheBumpStopsInsteadOfSinkingThrough) {
  loadSceneJson(carScene(20));
  float lowest = 100;
  for (int i = 0; i < 250; ++i) {
    steps(1);
    lowest = std::min(lowest, obj("Car")->transform().position().y);
  }
  // Fully compressed, the wheel centres ride one radius above the ground.
  EXPECT_GT(lowest, kRadius - 0.1f);
  EXPECT_NEAR(obj("Car")->transform().position().y, kRestHeight, 0.02f);
  EXPECT_LT(car().velocity().magnitude(), 0.05f);

  // Faster than the suspension ray is long per step (a 100 m drop), from several heights so that
  // one of the steps ends just short of the ground.
  for (float start : {4.0f, 4.3f, 4.6f, 4.9f}) {
    loadSceneJson(carScene(start));
    car().setVelocity({0, -45, 0});
    lowest = 100;
    for (int i = 0; i < 100; ++i) {
      steps(1);
      lowest = std::min(lowest, obj("Car")->transform().position().y);
    }
    EXPECT_GT(lowest, kRadius - 0.1f) << start;
    EXPECT_NEAR(obj("Car")->transform().position().y, kRestHeight, 0.05f) << start;
  }

  // Wheel centres put below the road surface still find it and climb back out.
  loadSceneJson(carScene(-0.1f));
  steps(200);
  EXPECT_NEAR(obj("Car")->transform().position().y, kRestHeight, 0.02f);
}

TEST_F(WheelColliderTest, PositiveSteerAngleTurnsToTheRight) {
  loadSceneJson(carScene(kRestHeight));
  settle();
  car().setVelocity({0, 0, 8});
  wheel("FL").steerAngle = wheel("FR").steerAngle = 15;
  steps(50);
  EXPECT_GT(car().velocity().x, 1.0f);
  const float yaw = obj("Car")->transform().eulerAngles().y;
  EXPECT_GT(yaw, 5.0f);
  EXPECT_LT(yaw, 90.0f);
  Vec3 p;
  Quat q;
  wheel("FL").getWorldPose(p, q);
  const Vec3 axle = q * Vec3::right();  // unchanged by the wheel's spin
  EXPECT_NEAR(engine::dot(axle, obj("Car")->transform().forward()), -std::sin(15 * engine::kDeg2Rad), 1e-3f);
  // The pose in the car's frame turns the same way once the car's turn is put on it, spin and all.
  Vec3 lp;
  Quat lq;
  wheel("FL").getLocalPose(lp, lq);
  const Quat composed = wheel("FL").transform().rotation() * lq;
  for (const Vec3 v : {Vec3::right(), Vec3::up(), Vec3::forward()}) {
    const Vec3 a = composed * v, b = q * v;
    EXPECT_NEAR((a - b).magnitude(), 0, 1e-4f) << v.x << v.y << v.z;
  }
}

TEST_F(WheelColliderTest, SceneFieldsSetSpringAndFrictionAsObjects) {
  loadSceneJson(R"({"objects": [{"name": "W", "components": [{"type": "WheelCollider", "radius": 0.35,
    "suspensionSpring": {"spring": 20000}, "sidewaysFriction": {"stiffness": 0.5, "extremumSlip": 0.3}}]}]})");
  const WheelCollider& w = component<WheelCollider>("W");
  EXPECT_EQ(w.radius, 0.35f);
  EXPECT_EQ(w.suspensionSpring, (engine::JointSpring{20000, 4500, 0.5f}));
  EXPECT_EQ(w.sidewaysFriction, (engine::WheelFrictionCurve{0.3f, 1, 0.5f, 0.75f, 0.5f}));
  EXPECT_EQ(w.forwardFriction, (engine::WheelFrictionCurve{0.4f, 1, 0.8f, 0.5f, 1}));
  EXPECT_EQ(w.mass, 20);
  EXPECT_EQ(w.dampingRate, 0.25f);
  EXPECT_EQ(w.suspensionDistance, 0.3f);
  // Alone, with no rigid body above it, the wheel says so once.
  steps(3);
  EXPECT_EQ(logCount("WheelCollider on /W: no rigid body at or above the wheel; it stays in the air"), 1u);

  writeSceneFile("Bad", R"({"objects": [{"name": "W", "components": [{"type": "WheelCollider",
    "forwardFriction": {"stifness": 2}}]}]})");
  EXPECT_FALSE(eng().loadSceneNow("Bad"));
  EXPECT_NE(logText().find("unknown key 'stifness'"), std::string::npos) << logText();
}

TEST(WheelFrictionCurveTest, RisesToTheExtremumThenFallsToTheAsymptote) {
  const engine::WheelFrictionCurve curve{0.4f, 1, 0.8f, 0.5f, 1};
  struct Case {
    float slip, grip;
  };
  for (Case c : {Case{0, 0}, Case{0.2f, 0.5f}, Case{-0.4f, 1}, Case{0.6f, 0.75f}, Case{0.8f, 0.5f}, Case{3, 0.5f}})
    EXPECT_NEAR(curve.evaluate(c.slip), c.grip, 1e-5f) << c.slip;
  EXPECT_NEAR((engine::WheelFrictionCurve{0.4f, 1, 0.8f, 0.5f, 2}).evaluate(0.4f), 2, 1e-5f);
}

}  // namespace

namespace {

// Wheels whose up axis leans 5 degrees from the road's normal (a pitched bike's): riding fast
// along the road is no compression, so the body rides at its rest height.
TEST_F(WheelColliderTest, FastRidingOnTiltedSuspensionIsNoCompression) {
  std::string scene = carScene(kRestHeight);
  for (size_t at = scene.find(R"("components": [{"type": "WheelCollider"}])"); at != std::string::npos;
       at = scene.find(R"("components": [{"type": "WheelCollider"}])", at + 40))
    scene.insert(at, R"("rotation": [5, 0, 0], )");
  loadSceneJson(scene);
  settle();
  const float rest = obj("Car")->transform().position().y;
  for (int i = 0; i < 60; ++i) {
    const engine::Vec3 v = car().velocity();
    car().setVelocity({0, v.y, 45});
    steps(1);
  }
  EXPECT_NEAR(obj("Car")->transform().position().y, rest, 0.02f);
}

}  // namespace

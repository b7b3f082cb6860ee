// The dynamics world's sweep of fast bodies: a body it stops against another body ends up with the
// speed it really moves at, and the hit is reported at the speed it happened at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/physics/physics_fixture.h"

using engine::Vec3;
using testing_support::PhysicsFixture;

namespace {

constexpr float kStep = 0.02f;

// The fastest approach of all the collisions its object is told of.
class HitProbe : public engine::Component {
 public:
  float fastestApproach = 0;
  void onCollision(const engine::Collision& c) override {
    fastestApproach = std::max(fastestApproach, -engine::dot(c.relativeVelocity, c.normal));
  }
};

class DynamicsWorldTest : public PhysicsFixture {
 protected:
  DynamicsWorldTest() { eng().types().add<HitProbe>("HitProbe"); }
};

TEST_F(DynamicsWorldTest, AFastBodyStoppedBehindABodyMovingAwayMovesAtTheSpeedItKeeps) {
  // A bike-sized capsule at 100 km/h runs into the back of a car-sized box going 5 m/s the same
  // way: square on, off centre, and on the corner.
  for (float offset : {0.0f, 0.6f, 0.9f, 1.0f}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    loadSceneJson(R"({"objects": [
      {"name": "Car", "position": [0, 1, 5], "components": [
        {"type": "RigidBody", "mass": 1400, "useGravity": false},
        {"type": "BoxCollider", "size": [1.8, 1.16, 4.6]}]},
      {"name": "Bike", "position": [0, 1, -3], "components": [
        {"type": "RigidBody", "mass": 195, "useGravity": false, "continuousCollision": true},
        {"type": "CapsuleCollider", "direction": 2, "radius": 0.2, "height": 2.02}, {"type": "HitProbe"}]}]})");
    obj("Bike")->transform().setPosition({offset, 1, -3});
    body("Car").setVelocity({0, 0, 5});
    body("Bike").setVelocity({0, 0, 100 / 3.6f});
    steps(20);  // it meets the car in the tenth step
    const float before = obj("Bike")->transform().position().z;
    steps(10);
    const float moving = (obj("Bike")->transform().position().z - before) / (10 * kStep);
    EXPECT_LT(moving, 12.0f);  // held behind the car, or pushed aside
    EXPECT_NEAR(body("Bike").velocity().z, moving, 0.5f);
    // It closed in at 100 km/h less the car's 18; on the corner the normal leans, and less of that
    // closes along it.
    const float approach = component<HitProbe>("Bike").fastestApproach;
    EXPECT_GT(approach, 17.0f);
    EXPECT_LT(approach, 100 / 3.6f - 5 + 0.5f);
  }
}

TEST_F(DynamicsWorldTest, AFastBodySpunByACornerItClipsMovesAtTheSpeedItKeeps) {
  // The capsule's rounded end clips the corner of a wall-like box: the hit turns it about the corner,
  // and it goes on glancing off.
  for (float offset : {1.0f, 1.05f, 1.08f}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    loadSceneJson(R"({"objects": [
      {"name": "Block", "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [1.8, 1.16, 4.6]}]},
      {"name": "Bike", "position": [0, 1, -3], "components": [
        {"type": "RigidBody", "mass": 195, "useGravity": false, "continuousCollision": true},
        {"type": "CapsuleCollider", "direction": 2, "radius": 0.2, "height": 2.02}, {"type": "HitProbe"}]}]})");
    obj("Bike")->transform().setPosition({offset, 1, -3});
    body("Bike").setVelocity({0, 0, 100 / 3.6f});
    steps(12);  // it meets the corner in the ninth step
    EXPECT_GT(component<HitProbe>("Bike").fastestApproach, 3.0f);
    const Vec3 before = obj("Bike")->transform().position();
    steps(5);
    const Vec3 moving = (obj("Bike")->transform().position() - before) / (5 * kStep);
    const Vec3 v = body("Bike").velocity();
    EXPECT_NEAR(v.x, moving.x, 0.5f);
    EXPECT_NEAR(v.z, moving.z, 0.5f);
  }
}

}  // namespace

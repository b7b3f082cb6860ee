// Joints and kept-apart pairs: hinges and cone-twist joints hold their anchors together and their
// angles within the limits, a joint follows its bodies in and out of the world, and two bodies
// kept apart pass through each other.

#include "engine/physics/joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_fixture.h"

using engine::ConeTwistJoint;
using engine::HingeJoint;
using engine::Quat;
using engine::RigidBody;
using engine::Vec3;
using testing_support::PhysicsFixture;

namespace {

std::string sceneWith(const std::string& objects) { return std::string(R"({"objects": [)") + objects + "]}"; }

// A 1 m bar hanging from the world by a joint at its top end, 3 m up.
std::string hangingBar(const std::string& joint) {
  return R"({"name": "Bar", "position": [0, 2.5, 0],
    "components": [{"type": "RigidBody", "mass": 2, "angularDrag": 0}, {"type": "BoxCollider", "size": [0.3, 1, 0.3]},)" +
         joint + "]}";
}

class JointTest : public PhysicsFixture {
 protected:
  // How far apart the two frames' anchors are now.
  static float anchorGap(const engine::Joint& j) {
    Vec3 a, b;
    Quat qa, qb;
    j.ownFrame(a, qa);
    j.connectedFrame(b, qb);
    return engine::distance(a, b);
  }
};

TEST_F(JointTest, HingeTurnsOnlyAboutItsAxisAndStopsAtItsLimits) {
  loadSceneJson(sceneWith(hangingBar(R"({"type": "HingeJoint", "anchor": [0, 0.5, 0], "axis": [1, 0, 0],
      "minAngle": -20, "maxAngle": 35})")));
  auto& hinge = component<HingeJoint>("Bar");
  RigidBody& bar = body("Bar");
  steps(1);
  EXPECT_TRUE(hinge.isBuilt());
  EXPECT_NEAR(hinge.angle(), 0, 0.1f);
  // Swung hard both ways, and knocked sideways (which the hinge must not let it follow).
  float least = 0, most = 0, gap = 0, offAxis = 0;
  for (int round = 0; round < 4; ++round) {
    bar.setAngularVelocity({round % 2 ? -12.0f : 12.0f, 0, 0});
    bar.addForce({30, 0, 0}, engine::ForceMode::Impulse);
    for (int i = 0; i < 60; ++i) {
      steps(1);
      least = std::min(least, hinge.angle());
      most = std::max(most, hinge.angle());
      gap = std::max(gap, anchorGap(hinge));
      offAxis = std::max(offAxis, std::fabs(obj("Bar")->transform().right().y));
    }
  }
  EXPECT_LT(least, -15);
  EXPECT_GT(most, 30);
  EXPECT_GT(least, -24);
  EXPECT_LT(most, 39);
  EXPECT_LT(gap, 0.02f);
  EXPECT_LT(offAxis, 0.02f);
}

TEST_F(JointTest, HingeAngleIsTheOwnFramesTurnAboutTheAxis) {
  loadSceneJson(sceneWith(hangingBar(R"({"type": "HingeJoint", "anchor": [0, 0.5, 0], "axis": [0, 0, 1],
      "useLimits": false})")));
  auto& hinge = component<HingeJoint>("Bar");
  obj("Bar")->transform().rotateAround({0, 3, 0}, {0, 0, 1}, 25);
  EXPECT_NEAR(hinge.angle(), 25, 0.01f);
  // The solver agrees: held at 25 degrees by limits on both sides, the bar stays there.
  hinge.useLimits = true;
  hinge.minAngle = hinge.maxAngle = 25;
  hinge.refresh();
  steps(50);
  EXPECT_NEAR(hinge.angle(), 25, 2);
}

TEST_F(JointTest, ConeTwistKeepsTheSwingInsideItsEllipseAndTheTwistInItsRange) {
  // The bar hangs along -y; the joint's axis runs down the bar.
  loadSceneJson(sceneWith(hangingBar(R"({"type": "ConeTwistJoint", "anchor": [0, 0.5, 0], "axis": [0, -1, 0],
      "secondaryAxis": [1, 0, 0], "swingLimit1": 20, "swingLimit2": 50, "twistLimit": 15})")));
  auto& cone = component<ConeTwistJoint>("Bar");
  RigidBody& bar = body("Bar");
  steps(1);
  float most1 = 0, most2 = 0, mostTwist = 0, mostUse = 0, gap = 0;
  const Vec3 kicks[] = {{12, 0, 0}, {0, 0, 12}, {-12, 0, -12}, {0, 6, 0}};
  for (Vec3 kick : kicks) {
    bar.setAngularVelocity(kick);
    for (int i = 0; i < 60; ++i) {
      steps(1);
      float s1, s2, tw;
      cone.angles(s1, s2, tw);
      most1 = std::max(most1, std::fabs(s1));
      most2 = std::max(most2, std::fabs(s2));
      mostTwist = std::max(mostTwist, std::fabs(tw));
      mostUse = std::max(mostUse, cone.limitUse());
      gap = std::max(gap, anchorGap(cone));
    }
  }
  // Each limit is reached and none is passed by more than the solver's give under these kicks
  // (Bullet's twist limit gives most: several degrees at 12 rad/s).
  EXPECT_GT(most1, 15);
  EXPECT_LT(most1, 26);
  EXPECT_GT(most2, 40);
  EXPECT_LT(most2, 56);
  EXPECT_GT(mostTwist, 10);
  EXPECT_LT(mostTwist, 24);
  EXPECT_LT(mostUse, 1.4f);
  EXPECT_LT(gap, 0.03f);
}

TEST_F(JointTest, JoinedBodiesDoNotCollideAndFollowTheirBodiesInAndOutOfTheWorld) {
  // Two overlapping boxes joined at their shared face fall onto the ground together, at peace.
  loadSceneJson(sceneWith(
      R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
    {"name": "Upper", "position": [0, 2.4, 0], "components": [{"type": "RigidBody", "mass": 5}, {"type": "BoxCollider", "size": [0.4, 1, 0.4]}]},
    {"name": "Lower", "position": [0, 1.5, 0], "components": [{"type": "RigidBody", "mass": 5}, {"type": "BoxCollider", "size": [0.4, 1, 0.4]},
      {"type": "ConeTwistJoint", "anchor": [0, 0.45, 0], "axis": [0, 1, 0], "connectedBody": "Upper",
       "swingLimit1": 10, "swingLimit2": 10, "twistLimit": 5}]})"));
  auto& cone = component<ConeTwistJoint>("Lower");
  steps(150);
  EXPECT_TRUE(cone.isBuilt());
  EXPECT_LT(anchorGap(cone), 0.02f);
  EXPECT_LT(body("Upper").velocity().magnitude(), 0.1f);
  EXPECT_LT(body("Lower").velocity().magnitude(), 0.1f);
  // Jointed bodies jitter a little at rest; above that, they sleep together.
  body("Upper").setSleepThresholds(0.1f, 0.3f);
  body("Lower").setSleepThresholds(0.1f, 0.3f);
  steps(150);
  EXPECT_TRUE(body("Upper").isSleeping());
  EXPECT_TRUE(body("Lower").isSleeping());

  // A body that leaves the world takes the constraint with it, and coming back restores it.
  obj("Upper")->setActive(false);
  steps(2);
  EXPECT_FALSE(cone.isBuilt());
  obj("Upper")->setActive(true);
  steps(2);
  EXPECT_TRUE(cone.isBuilt());
  eng().destroyImmediate(obj("Upper"));
  steps(5);
  EXPECT_FALSE(cone.isBuilt());
  EXPECT_EQ(cone.connectedBody.get(), nullptr);
}

TEST_F(JointTest, BodiesKeptApartPassThroughEachOtherUntilOneLeaves) {
  loadSceneJson(sceneWith(R"({"name": "A", "position": [0, 0, 0],
      "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.5}]},
    {"name": "B", "position": [3, 0, 0],
      "components": [{"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.5}]})"));
  RigidBody& a = body("A");
  RigidBody& b = body("B");
  world().ignoreCollisions(a, b);
  EXPECT_TRUE(world().collisionsIgnored(b, a));
  a.setVelocity({5, 0, 0});
  steps(60);
  EXPECT_GT(obj("A")->transform().position().x, 5);  // straight through B
  EXPECT_NEAR(obj("B")->transform().position().x, 3, 1e-3f);

  // Let collide again, they meet.
  world().ignoreCollisions(a, b, false);
  obj("A")->transform().setPosition({0, 0, 0});
  a.setVelocity({5, 0, 0});
  steps(60);
  EXPECT_GT(obj("B")->transform().position().x, 3.5f);  // pushed along
  EXPECT_LT(obj("A")->transform().position().x, obj("B")->transform().position().x);

  // A body that leaves the world drops its pairs.
  world().ignoreCollisions(a, b);
  obj("B")->setActive(false);
  EXPECT_FALSE(world().collisionsIgnored(a, b));
}

}  // namespace

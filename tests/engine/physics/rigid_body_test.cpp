// Rigid bodies: falling and resting, drag, forces, the centre of mass (also outside the shapes),
// inertia, kinematic switching, continuous collision and teleports.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_fixture.h"

using engine::ForceMode;
using engine::Quat;
using engine::RigidBody;
using engine::Vec3;
using testing_support::PhysicsFixture;
using testing_support::tiltDegrees;

namespace {

constexpr float kStep = 0.02f;

// The ground's top face lies at y 0 (centre at −0.5, height 1), so a unit box at rest has its
// centre at y 0.5, the height the landing tests expect.
const char* kGround = R"({"name": "Ground", "position": [0, -0.5, 0],
  "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]})";

// The objects go in as raw JSON, so whatever a test appends after kGround has to bring its own
// leading comma.
std::string sceneWith(const std::string& objects) { return std::string(R"({"objects": [)") + objects + "]}"; }

void expectNear(Vec3 a, Vec3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class RigidBodyTest : public PhysicsFixture {};

TEST_F(RigidBodyTest, FallingBoxLandsAndRestsOnStaticGround) {
  loadSceneJson(sceneWith(std::string(kGround) + R"(, {"name": "Box", "position": [0, 5, 0],
    "components": [{"type": "RigidBody", "mass": 3}, {"type": "BoxCollider"}]})"));
  // 25 steps are half a second: free fall then gives roughly 4.9 m/s and a drop of about 1.3 m, so
  // y is near 3.7 and both bounds leave some room.
  steps(25);
  EXPECT_LT(obj("Box")->transform().position().y, 4.0f);  // falling
  EXPECT_LT(body("Box").velocity().y, -3.0f);
  steps(200);
  expectNear(obj("Box")->transform().position(), {0, 0.5f, 0}, 0.03f);
  EXPECT_LT(body("Box").velocity().magnitude(), 0.05f);
  EXPECT_LT(tiltDegrees(*obj("Box")), 1.0f);
}

TEST_F(RigidBodyTest, DragDividesVelocitiesEveryStep) {
  struct Case {
    float drag, angularDrag;
  };
  // The two drags differ in every case but the first, so using one in place of the other would
  // show. The zero case checks that the velocities are then left alone.
  for (Case c : {Case{0, 0}, Case{0.5f, 1}, Case{3, 0.05f}}) {
    loadSceneJson(sceneWith(R"({"name": "Ball", "components": [{"type": "RigidBody", "useGravity": false},
      {"type": "SphereCollider"}]})"));
    RigidBody& rb = body("Ball");
    rb.setDrag(c.drag);
    rb.setAngularDrag(c.angularDrag);
    rb.setVelocity({10, 0, 0});
    rb.setAngularVelocity({0, 3, 0});
    steps(10);
    // Each step divides the velocity by 1 + drag · step. For drag 3 that is 1.06 ten times over,
    // so 10 m/s falls to about 5.58. An exponential decay would give about 5.49, well outside the
    // tolerance.
    EXPECT_NEAR(rb.velocity().x, 10 / std::pow(1 + c.drag * kStep, 10.0f), 1e-3f) << c.drag;
    EXPECT_NEAR(rb.angularVelocity().y, 3 / std::pow(1 + c.angularDrag * kStep, 10.0f), 1e-3f) << c.angularDrag;
  }
}

TEST_F(RigidBodyTest, ForceModesRespectOrIgnoreTheMass) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity change after one step for 4 units on 2 kg (or 2 kg·m² about every axis)
  };
  // With 2 kg and a step of 0.02 s the expected changes are 0.04, 0.08, 2 and 4: only the first
  // two scale with the step, and only Force and Impulse divide by the mass.
  const Case cases[] = {{ForceMode::Force, 4.0f / 2 * kStep},
                        {ForceMode::Acceleration, 4.0f * kStep},
                        {ForceMode::Impulse, 4.0f / 2},
                        {ForceMode::VelocityChange, 4.0f}};
  for (const Case& c : cases) {
    loadSceneJson(sceneWith(R"({"name": "Ball", "rotation": [0, 90, 0], "components": [
      {"type": "RigidBody", "mass": 2, "useGravity": false, "angularDrag": 0}, {"type": "SphereCollider"}]})"));
    RigidBody& rb = body("Ball");
    // The inertia equals the mass in number, so one expected value serves both the push and the
    // torque.
    rb.setInertiaTensor({2, 2, 2});
    rb.addForce({4, 0, 0}, c.mode);
    rb.addRelativeForce({0, 0, 4}, c.mode);  // turned 90° about y, local forward is world +x
    rb.addTorque({0, 4, 0}, c.mode);
    steps(1);
    // The world push and the relative push both point along world +x and add up, hence twice the
    // change. A relative push left unrotated would show up in z instead.
    EXPECT_NEAR(rb.velocity().x, 2 * c.expected, 1e-4f) << static_cast<int>(c.mode);
    EXPECT_NEAR(rb.velocity().z, 0, 1e-4f);
    EXPECT_NEAR(rb.angularVelocity().y, c.expected, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST_F(RigidBodyTest, CentreOfMassFarBelowMakesATiltedPostSwingBackUpright) {
  // Each run loads the scene afresh, so both start from the same 20 degree lean. The results come
  // back through the two references: the largest tilt over all 400 steps (8 s), and the smallest
  // from the twelfth step on.
  auto run = [&](bool lowCentre, float& maxTilt, float& minTilt) {
    loadSceneJson(sceneWith(std::string(kGround) + R"(, {"name": "Post", "position": [0, 1.0, 0],
      "rotation": [0, 0, 20], "components": [{"type": "RigidBody", "mass": 10},
                                             {"type": "BoxCollider", "size": [0.2, 2, 0.2]}]})"));
    // The post's foot is 1 m below its middle, so this centre hangs 2 m below the foot. Leaning
    // then raises it, and gravity turns the post back upright.
    if (lowCentre) body("Post").setCenterOfMass({0, -3, 0});
    maxTilt = 0;
    minTilt = 180;
    for (int i = 0; i < 400; ++i) {
      steps(1);
      const float tilt = tiltDegrees(*obj("Post"));
      maxTilt = std::max(maxTilt, tilt);
      if (i > 10) minTilt = std::min(minTilt, tilt);
    }
  };
  float maxTilt = 0, minTilt = 0;
  run(false, maxTilt, minTilt);
  // The post is 0.2 wide and 2 high, so it balances up to about atan(0.1 / 1) = 5.7 degrees; a
  // start at 20 is far past that.
  EXPECT_GT(maxTilt, 60.0f);  // with its centre in the middle the post falls over
  run(true, maxTilt, minTilt);
  EXPECT_LT(maxTilt, 25.0f);  // hanging below its foot, it swings like a pendulum
  EXPECT_LT(minTilt, 3.0f);
}

TEST_F(RigidBodyTest, MovingTheCentreOfMassKeepsWrittenInertiaAndDoesNotJoltTheBody) {
  loadSceneJson(sceneWith(R"({"name": "Spinner", "position": [0, 5, 0], "components": [
    {"type": "RigidBody", "useGravity": false, "angularDrag": 0}, {"type": "BoxCollider"}]})"));
  RigidBody& rb = body("Spinner");
  // Three different values would reveal swapped axes. The spin lies along one of the tensor's own
  // axes, so without torque or drag it stays at 2 rad/s.
  rb.setInertiaTensor({1, 2, 3});
  rb.setAngularVelocity({0, 2, 0});
  // In 0.1 s the body turns by 0.2 rad, so the local offset of the new centre no longer lines up
  // with world x and has to be rotated before use.
  steps(5);
  rb.setCenterOfMass({1, 0, 0});
  expectNear(rb.inertiaTensor(), {1, 2, 3}, 1e-6f);
  expectNear(rb.angularVelocity(), {0, 2, 0}, 1e-5f);
  // The new centre moves as that point of the spinning body did: ω × Δ.
  const Vec3 arm = obj("Spinner")->transform().rotation() * Vec3{1, 0, 0};
  // The arm is 1 m long and at right angles to the spin, so the new centre's speed is 2 m/s.
  expectNear(rb.velocity(), engine::cross(Vec3{0, 2, 0}, arm), 1e-4f);
  // No jolt: the object's origin, at rest before, barely moves in the next step (it would move
  // 4 cm if the new centre kept the old centre's velocity).
  const Vec3 start = obj("Spinner")->transform().position();
  const Vec3 centre = rb.worldCenterOfMass();
  steps(1);
  // The origin starts at rest but circles the new centre, so it still shifts by about half the
  // square of the angle turned: 0.04² / 2, or 0.8 mm. The bound lets that through.
  EXPECT_LT(engine::distance(obj("Spinner")->transform().position(), start), 2e-3f);
  // From then on the new centre drifts in a straight line at that speed.
  steps(29);
  // The centre was noted before the single step above, so 1 + 29 = 30 steps count: 0.6 s at 2 m/s,
  // or 1.2 m.
  expectNear(rb.worldCenterOfMass(), centre + engine::cross(Vec3{0, 2, 0}, arm) * (30 * kStep), 2e-3f);

  // Inertia that was never written follows the centre of mass (parallel axes).
  loadSceneJson(sceneWith(R"({"name": "Plain", "components": [
    {"type": "RigidBody", "mass": 2, "useGravity": false}, {"type": "BoxCollider"}]})"));
  RigidBody& plain = body("Plain");
  const Vec3 before = plain.inertiaTensor();
  EXPECT_NEAR(before.x, 2.0f / 6, 1e-4f);  // m·(b² + c²)/12 for a unit cube
  plain.setCenterOfMass({0, 1, 0});
  // Shifting the centre 1 m along y adds m·d² = 2 · 1² about x, and nothing about y, because the
  // shift runs along that axis.
  EXPECT_NEAR(plain.inertiaTensor().x, before.x + 2, 1e-4f);
  EXPECT_NEAR(plain.inertiaTensor().y, before.y, 1e-4f);
}

TEST_F(RigidBodyTest, KinematicBodyHoldsStillAndCollidesWithStaticGroundAfterSwitchingBack) {
  loadSceneJson(sceneWith(std::string(kGround) + R"(, {"name": "Crate", "position": [0, 3, 0],
    "components": [{"type": "RigidBody", "isKinematic": true}, {"type": "BoxCollider"}]})"));
  steps(50);
  expectNear(obj("Crate")->transform().position(), {0, 3, 0}, 1e-5f);
  RigidBody& rb = body("Crate");
  // Switching back and forth with no step in between has to leave a body that falls and still
  // meets the ground, just as a single switch would.
  rb.setKinematic(false);
  rb.setKinematic(true);
  rb.setKinematic(false);
  steps(200);
  expectNear(obj("Crate")->transform().position(), {0, 0.5f, 0}, 0.03f);
}

TEST_F(RigidBodyTest, KinematicBodyMovedByItsTransformPushesDynamicBodies) {
  loadSceneJson(sceneWith(std::string(kGround) + R"(,
    {"name": "Pusher", "position": [-2, 0.5, 0], "components": [{"type": "RigidBody", "isKinematic": true},
      {"type": "BoxCollider"}]},
    {"name": "Crate", "position": [0, 0.5, 0], "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})"));
  steps(20);
  // The pusher moves 0.04 m a step, or 2 m/s. The faces start 1 m apart and meet after about 25
  // steps; the pusher ends at x 1.96, which puts a crate touching its front near 2.96.
  for (int i = 0; i < 100; ++i) {
    obj("Pusher")->transform().setPosition({-2 + 0.04f * static_cast<float>(i), 0.5f, 0});
    steps(1);
  }
  EXPECT_GT(obj("Crate")->transform().position().x, 1.5f);
}

TEST_F(RigidBodyTest, FastSmallBodiesDoNotPassThroughAThinWall) {
  struct Case {
    const char* name;
    const char* body;  // components and children of the projectile
    bool expectStopped;
  };
  // The capsule's centre of mass flies at y 2 − 2.5 = −0.5, under the wall, whose lower edge is at
  // y 0. Only the shape itself can meet the wall there, so following the centre of mass alone
  // would miss it.
  const Case cases[] = {
      {"box",
       R"("components": [{"type": "RigidBody", "useGravity": false},
         {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}])",
       true},
      {"box with its centre of mass off to one side",
       R"("components": [{"type": "RigidBody", "useGravity": false, "centerOfMass": [0, -0.3, 0.2]},
         {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}])",
       true},
      {"compound of a box and a ball (its centre of mass off the middle)",
       R"("components": [{"type": "RigidBody", "useGravity": false}],
         "children": [{"name": "A", "position": [0, 0.15, 0],
                       "components": [{"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]},
                      {"name": "B", "position": [0, -0.15, 0],
                       "components": [{"type": "SphereCollider", "radius": 0.1}]}])",
       true},
      {"capsule with its centre of mass far below it, as a bike hangs its own",
       R"("components": [{"type": "RigidBody", "useGravity": false, "centerOfMass": [0, -2.5, 0]},
         {"type": "CapsuleCollider", "radius": 0.15, "height": 0.6, "direction": 2}])",
       true},
      {"box without continuous collision",
       R"("components": [{"type": "RigidBody", "useGravity": false, "continuousCollision": false},
         {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}])",
       false},
  };
  for (const Case& c : cases) {
    // The case's text is pasted in as bare keys of the Shot object, whose closing brace is added
    // after it. The wall has no RigidBody and so stays put.
    loadSceneJson(sceneWith(std::string(R"({"name": "Wall", "position": [5, 2, 0], "components": [
        {"type": "BoxCollider", "size": [0.1, 4, 4]}]},
      {"name": "Shot", "position": [0.37, 2, 0], )") +
                            c.body + "}"));
    // This is 41.7 m/s, or 0.833 m a step, while a 0.2 box overlaps the wall only with its centre
    // between 4.85 and 5.15. From 0.37 the steps land on 4.54 and then 5.37, clear of the wall on
    // either side.
    body("Shot").setVelocity({150 / 3.6f, 0, 0});
    steps(50);
    const float x = obj("Shot")->transform().position().x;
    if (c.expectStopped) EXPECT_LT(x, 5.0f) << c.name;
    else EXPECT_GT(x, 5.0f) << c.name;  // shows that the step alone would carry it through
  }
}

TEST_F(RigidBodyTest, MovingTheTransformTeleportsAndKeepsTheVelocity) {
  loadSceneJson(sceneWith(R"({"name": "Ball", "position": [0, 50, 0], "components": [{"type": "RigidBody"},
    {"type": "SphereCollider"}]})"));
  steps(10);
  const float vy = body("Ball").velocity().y;
  obj("Ball")->transform().setPosition({3, 100, 0});
  steps(1);
  const Vec3 p = obj("Ball")->transform().position();
  EXPECT_NEAR(p.x, 3, 1e-4f);
  // The step first adds gravity to the velocity and then moves by the new velocity. Using the old
  // one would be off by about 4 mm, more than the tolerance. The jump itself must add no speed.
  EXPECT_NEAR(p.y, 100 + (vy - 9.81f * kStep) * kStep, 1e-3f);
  EXPECT_NEAR(body("Ball").velocity().y, vy - 9.81f * kStep, 1e-3f);
}

// Samples where the ball is while components step, and where it is drawn in between.
class PoseProbe : public engine::Component {
 public:
  std::vector<float> stepX;
  void onPhysicsStep() override { stepX.push_back(transform().position().x); }
};

TEST_F(RigidBodyTest, InterpolatedBodiesShowThePoseBetweenTheLastTwoStepsAndStepOnTheRealOne) {
  // The scene names this type, so it has to be registered before the load.
  eng().types().add<PoseProbe>("PoseProbe");
  loadSceneJson(sceneWith(R"({"name": "Ball", "components": [{"type": "RigidBody", "useGravity": false,
    "interpolate": true}, {"type": "SphereCollider"}, {"type": "PoseProbe"}]})"));
  RigidBody& rb = body("Ball");
  rb.setVelocity({1, 0, 0});
  steps(2);
  Vec3 p;
  Quat q;
  // The two steps ended at x 0.02 and 0.04. Alpha 0 gives the older pose, 1 the newer and 0.5 the
  // midpoint, 0.03.
  rb.interpolatedPose(0, p, q);
  EXPECT_NEAR(p.x, 1 * kStep, 1e-4f);
  rb.interpolatedPose(0.5f, p, q);
  EXPECT_NEAR(p.x, 1.5f * kStep, 1e-4f);
  rb.interpolatedPose(1, p, q);
  EXPECT_NEAR(p.x, 2 * kStep, 1e-4f);

  // Frames of 1/60 s: game time runs 5/6 of a step ahead, then a step runs and 2/3 remain.
  frames(1, 1.0f / 60);
  EXPECT_NEAR(world().interpolationAlpha(), 5.0f / 6, 1e-3f);
  // No step ran in this frame, as 1/60 s is shorter than 0.02 s. The transform nevertheless shows
  // x 0.0367, between the two known poses and behind the real 0.04.
  EXPECT_NEAR(obj("Ball")->transform().position().x, (1 + 5.0f / 6) * kStep, 1e-4f) << "drawn between the steps";
  frames(1, 1.0f / 60);
  EXPECT_NEAR(world().interpolationAlpha(), 2.0f / 3, 1e-3f);
  EXPECT_NEAR(obj("Ball")->transform().position().x, (2 + 2.0f / 3) * kStep, 1e-4f);
  // Every step began on the real pose, a whole step further each time.
  auto& seen = obj("Ball")->getComponent<PoseProbe>()->stepX;
  ASSERT_GE(seen.size(), 3u);
  // Had the last step started from the drawn pose, its gap would be 5/6 of a step, 0.0167 instead
  // of 0.02.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NEAR(seen[i] - seen[i - 1], kStep, 1e-4f);

  // A move by code between steps wins over the shown pose.
  obj("Ball")->transform().setPosition({10, 0, 0});
  steps(1);
  rb.interpolatedPose(1, p, q);
  EXPECT_NEAR(p.x, 10 + kStep, 1e-4f);
  rb.setInterpolation(false);
  // With interpolation off, alpha no longer matters: even 0 gives the current pose, about 10.02,
  // and not the previous one at 10.
  rb.interpolatedPose(0, p, q);
  EXPECT_NEAR(p.x, obj("Ball")->transform().position().x, 1e-6f);
}

}  // namespace

// The chase camera: the sideways view offset and its speed range, its decay, the heading held
// while the pointer moves, the switch to the rag doll and back, and the stretch with speed.

#include "game/bike/helicopter_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.h"
#include "game/bike/motorbike_controller.h"
#include "game/bike/perfect_mouse_look.h"
#include "game/game_fixture.h"
#include "sdk/vehicle/vehicle_camera.h"

namespace {

using engine::Vec3;
using testing_support::GameFixture;

// A weightless bike turned to face +x, a rag doll off to the side, and the camera behind the
// bike's start, below its wanted height.
std::string cameraScene(const std::string& cameraFields = "", bool mouseLookRuns = true) {
  // The caller's cameraFields text is pasted straight after the distanceMultiplier value, so a
  // non-empty one has to begin with a comma to keep the JSON valid.
  return R"({"objects": [
    {"name": "Bike", "rotation": [0, 90, 0], "components": [
      {"type": "RigidBody", "useGravity": false}, {"type": "BoxCollider"}, {"type": "MotorbikeController"}]},
    {"name": "Ragdoll", "tag": "Ragdoll", "position": [50, 0, 30], "children": [
      {"name": "Armature", "children": [{"name": "Hips", "position": [0, 1, 0], "components": [
        {"type": "RigidBody", "useGravity": false}, {"type": "SphereCollider"}]}]}]},
    {"name": "Camera", "position": [0, 0, -20], "components": [
      {"type": "HelicopterCamera", "PrimaryTarget": "Bike", "counterRotation": true, "distanceMultiplier": 0.5)" +
         cameraFields + R"(},
      {"type": "PerfectMouseLook", "enabled": )" +
         (mouseLookRuns ? "true" : "false") + R"(}]}]})";
}

// The accessors look their object up on each call, so they go on working after a test loads a
// second scene. A reference kept from before that load would point into the old one.
class HelicopterCameraTest : public GameFixture {
 protected:
  void load(const std::string& fields = "", bool mouseLookRuns = true, bool firstFrame = true) {
    loadSceneJson(cameraScene(fields, mouseLookRuns));
    // Passing firstFrame as false leaves the scene before its first update, for a test that has to
    // set a flag the very first update already reads.
    if (firstFrame) frames(1);
  }
  game::HelicopterCamera& cam() { return *obj("Camera")->getComponent<game::HelicopterCamera>(); }
  game::PerfectMouseLook& mouseLook() { return *obj("Camera")->getComponent<game::PerfectMouseLook>(); }
  engine::RigidBody& bikeBody() { return *obj("Bike")->getComponent<engine::RigidBody>(); }
  // Returned by reference, so a test writes to it to make the bike fall or get up; no crash is
  // simulated.
  bool& fallen() { return obj("Bike")->getComponent<game::MotorbikeController>()->fallen; }
  void hold(const std::string& key, bool down = true) { eng().input().queueKey(key, down); }
  Vec3 camPos() { return obj("Camera")->transform().position(); }
};

TEST_F(HelicopterCameraTest, SteeringKeysSwingTheViewWithinARangeThatNarrowsWithSpeed) {
  struct Case {
    float speed;
    std::vector<std::string> keys;
    float perFrame, limit;
  };
  // The range is not symmetric: it ends at 11 and -9 at speed 100, and at 26 and -24 at speed 40,
  // so its middle sits at 1 rather than 0.
  const Case cases[] = {
      {100, {"d"}, 0.333f, 11},      {100, {"right"}, 0.333f, 11}, {100, {"a"}, -0.333f, -9},
      {100, {"left"}, -0.333f, -9},  {40, {"d"}, 0.333f, 26},      {40, {"a"}, -0.333f, -24},
      {100, {"a", "d"}, 0.333f, 11},  // right wins
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.speed) + " m/s, " + c.keys.front() + (c.keys.size() > 1 ? "+" : "");
    load();
    bikeBody().setVelocity({c.speed, 0, 0});
    for (const std::string& k : c.keys) hold(k);
    // Ten frames of 0.333 give 3.33, inside even the narrowest range, so this part measures the
    // step alone. The 100 frames after it would bring the sum to 36.63, past the widest limit of
    // 26, so there only the limit counts.
    frames(10);
    EXPECT_NEAR(cam().LateRot, 10 * c.perFrame, 1e-4f) << what;
    frames(100);
    EXPECT_FLOAT_EQ(cam().LateRot, c.limit) << what;
    // Input outlives the scene, so a key left down would steer in the next case too.
    for (const std::string& k : c.keys) hold(k, false);
  }
}

TEST_F(HelicopterCameraTest, WithNoKeyTheOffsetFallsToNinetyPercentEachFrame) {
  load();
  cam().LateRot = 10;
  std::vector<float> seen;
  for (int i = 0; i < 3; ++i) {
    frames(1);
    seen.push_back(cam().LateRot);
  }
  // Each value is 0.9 times the one before: 10, 9, 8.1, 7.29. Taking off a fixed 1 per frame would
  // pass the first check but give 8 and 7 after it.
  EXPECT_NEAR(seen[0], 9, 1e-4f);
  EXPECT_NEAR(seen[1], 8.1f, 1e-4f);
  EXPECT_NEAR(seen[2], 7.29f, 1e-4f);
  // Without counterRotation the keys do nothing and nothing decays.
  cam().counterRotation = false;
  hold("d");
  frames(5);
  EXPECT_NEAR(cam().LateRot, 7.29f, 1e-4f);
}

TEST_F(HelicopterCameraTest, HeadingEasesToTheBikesButHoldsWhileThePointerMoves) {
  // The first frame is left out because it would run with the movement flag still unset and start
  // easing the heading from 0 toward the bike's 90.
  load("", false, false);
  mouseLook().movement = true;  // the mouse look is off: the flag stays as set
  frames(1);
  EXPECT_NEAR(cam().currentRotationAngle, 0, 1e-3f);
  // The camera starts at height 0 and wants 5, so closing a thirtieth of the gap in one frame puts
  // it at about 0.167.
  EXPECT_NEAR(camPos().y, 5 * (1.0f / 30), 1e-3f) << "height still eases, by heightDamping × dt";
  // Moving the bike sideways tells the two followings apart: with the heading held at 0 the camera
  // stays 20 behind along z and only its x goes to 3.
  obj("Bike")->transform().setPosition({3, 0, 0});
  runSeconds(1);
  EXPECT_NEAR(cam().currentRotationAngle, 0, 1e-3f) << "heading held";
  EXPECT_NEAR(camPos().x, 3, 1e-3f) << "position still follows";
  EXPECT_NEAR(camPos().z, -20, 1e-2f);
  // With the flag down the heading is free to ease to 90, which swings the camera round to the
  // bike's -x side, at x = 3 - 20 = -17 and z = 0.
  mouseLook().movement = false;
  runSeconds(3);
  EXPECT_NEAR(cam().currentRotationAngle, 90, 0.5f);
  EXPECT_NEAR(camPos().x, 3 - 20, 0.2f) << "behind the bike, which faces +x";
  EXPECT_NEAR(camPos().z, 0, 0.2f);
  EXPECT_NEAR(camPos().y, 5, 0.05f);
}

TEST_F(HelicopterCameraTest, ThePointerTurnsTheViewAroundTheBikeWhileTheHeadingIsLeftAlone) {
  load();
  // The heading must have settled first, or the rest of its easing toward 90 would mix with the
  // turn made by the pointer.
  runSeconds(3);
  const float settled = cam().currentRotationAngle;
  ASSERT_NEAR(settled, 90, 0.5f);
  engine::Vec2 p;  // where the input starts it
  for (int i = 0; i < 5; ++i) {
    p.x += 50;
    eng().input().queuePointerMove(p);
    frames(1, 0.02f);
  }
  // The flag must still be up after the last move; otherwise the heading would be easing back and
  // the comparisons below would not show what the pointer did.
  ASSERT_TRUE(mouseLook().movement);
  // The chase camera took the turned view's heading as it was, without easing back to 90.
  EXPECT_GT(cam().currentRotationAngle, settled + 5);
  // The mouse look's heading is its starting direction plus the summed pointer travel, which may
  // pass a full turn; fmod brings 450 back to 90, for example.
  const float turned = std::fmod(mouseLook().targetDirection.y + mouseLook()._mouseAbsolute.x, 360.0f);
  EXPECT_NEAR(cam().currentRotationAngle, turned, 0.5f);
}

TEST_F(HelicopterCameraTest, FollowsTheRagDollsHipsFromTheFrameAfterAFallAndTheBikeAfterGettingBack) {
  load();
  engine::Object* hips = obj("Ragdoll/Armature/Hips");
  fallen() = true;
  frames(1);
  EXPECT_EQ(cam().target.object(), hips);
  EXPECT_EQ(cam().parentRigidbody.get(), hips->getComponent<engine::RigidBody>());
  // The hips are at x = 50. The camera's heading has hardly left 0 after two frames, so it stands
  // off mainly along z, and the allowance of 10 covers a heading of up to 30 degrees (20 × sin
  // 30°).
  EXPECT_NEAR(camPos().x, 50, 0.5f * 20) << "standing off from the hips";
  // Chosen once: the rag doll may go away without the camera looking for it again.
  obj("Ragdoll")->setActive(false);
  // A fresh search would now find no rag doll and log the message, so the missing log line shows
  // that the chosen target is kept while the bike stays fallen.
  frames(3);
  EXPECT_FALSE(logged("HelicopterCamera on /Camera: no object tagged \"Ragdoll\" with a child at Armature/Hips"));
  fallen() = false;
  frames(1);
  EXPECT_EQ(cam().target.object(), obj("Bike"));
  EXPECT_EQ(cam().parentRigidbody.get(), &bikeBody());
}

TEST_F(HelicopterCameraTest, ASecondaryTargetKeepsTheBikeAndAMissingRagDollSkipsTheFrame) {
  // With any secondary target set, a fall leaves both the target and its rigid body on the bike.
  load(R"(, "SecondaryTarget": "Camera")");
  fallen() = true;
  frames(1);
  EXPECT_EQ(cam().target.object(), obj("Bike"));
  EXPECT_EQ(cam().parentRigidbody.get(), &bikeBody());

  load();
  obj("Ragdoll")->setActive(false);
  // One frame after loading, the camera is still rising and turning, so an ordinary update would
  // move it. Finding it at exactly the same place therefore proves that the update stopped early.
  const Vec3 before = camPos();
  fallen() = true;
  frames(1);
  EXPECT_TRUE(logged("HelicopterCamera on /Camera: no object tagged \"Ragdoll\" with a child at Armature/Hips"))
      << logText();
  EXPECT_EQ(camPos(), before) << "the rest of the frame's update is skipped";
  obj("Ragdoll")->setActive(true);
  frames(1);
  EXPECT_EQ(cam().target.object(), obj("Ragdoll/Armature/Hips")) << "chosen as soon as it is there";
}

TEST_F(HelicopterCameraTest, HoldingWStretchesTheDistanceWithSpeed) {
  struct Case {
    bool w;
    float speed, distance;
  };
  // The stretch needs both the key and speed: 30 without W and W at standstill both leave 20,
  // while W at 30 gives 20 + 0.5 × 30 = 35, with the scene's distanceMultiplier of 0.5.
  const Case cases[] = {{false, 30, 20}, {true, 30, 35}, {true, 0, 20}};
  for (const Case& c : cases) {
    load();
    bikeBody().setVelocity({c.speed, 0, 0});
    hold("w", c.w);
    frames(3);
    EXPECT_NEAR(cam().usedDistance, c.distance, 1e-3f) << c.w << " at " << c.speed;
    // Only x and z are measured, because the height eases on its own and is still far from its
    // goal after so few frames.
    const Vec3 off = camPos() - obj("Bike")->transform().position();
    EXPECT_NEAR(std::hypot(off.x, off.z), c.distance, 1e-2f) << c.w << " at " << c.speed;
    hold("w", false);
  }
}

TEST_F(HelicopterCameraTest, ADisabledVehicleCameraSwitchHoldsTheCameraWhereItIsUntilEnabledAgain) {
  load();
  auto* follow = obj("Camera")->addComponent<sdk::vehicle::VehicleCamera>();
  bikeBody().setVelocity({10, 0, 0});
  frames(30);
  follow->setEnabled(false);
  const Vec3 held = camPos();
  const engine::Quat heldRotation = obj("Camera")->transform().rotation();
  // The bike travels on during these frames, so any following at all would break the exact
  // comparisons.
  frames(60);
  EXPECT_EQ(camPos(), held);
  EXPECT_EQ(obj("Camera")->transform().rotation(), heldRotation);

  follow->setEnabled(true);
  frames(1);
  EXPECT_NE(camPos(), held);
  frames(120);
  const Vec3 off = camPos() - obj("Bike")->transform().position();
  EXPECT_NEAR(std::hypot(off.x, off.z), cam().usedDistance, 0.5f) << "behind the bike again";
}

}  // namespace

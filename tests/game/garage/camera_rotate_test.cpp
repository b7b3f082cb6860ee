// The garage camera's orbit: its set-up from the camera's placement, dragging with the tilt
// held, the distance held, the idle circling and its easing in, and the target it makes.

#include "game/garage/camera_rotate.h"

#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class CameraRotateTest : public testing_support::GameFixture {
 protected:
  void load(const std::string& camera = R"("position": [0, 0, -5])", const std::string& settings = "",
            bool withTarget = true) {
    loadSceneJson(R"({"objects": [{"name": "Target", "position": [0, 0, 0]},
      {"name": "Cam", )" +
                  camera + R"(, "components": [{"type": "Camera"},
        {"type": "CameraRotate")" +
                  (withTarget ? R"(, "targetObject": "Target")" : std::string()) + settings + R"(}]}]})");
  }
  game::CameraRotate& orbit() { return *obj("Cam")->getComponent<game::CameraRotate>(); }
  void drag(Vec2 from, Vec2 by, int steps) {
    eng().input().queuePointerButton(0, true, from);
    frames(1);
    Vec2 at = from;
    for (int i = 0; i < steps; ++i) {
      at = at + by;
      eng().input().queuePointerMove(at);
      frames(1);
    }
  }
  void release() {
    eng().input().queuePointerButton(0, false, eng().input().pointerPosition());
    frames(1);
  }
};

TEST_F(CameraRotateTest, TheTiltStaysWithinItsLimitsHoweverFarThePointerIsDragged) {
  load();
  frames(1);
  drag({400, 300}, {0, 500}, 40);
  EXPECT_FLOAT_EQ(orbit().yDeg, -80);
  release();
  drag({400, 300}, {0, -500}, 40);
  EXPECT_FLOAT_EQ(orbit().yDeg, 80);
  // The view follows: pitched down 80 degrees, the camera looks at the target from above.
  frames(200);
  release();
  frames(200);
  EXPECT_NEAR(obj("Cam")->transform().position().y, 5 * std::sin(80 * engine::kDeg2Rad), 0.05f);
}

TEST_F(CameraRotateTest, TheDistanceStaysWithinItsLimitsAndScrollsInStepsOfItself) {
  load();
  frames(1);
  // One notch of 0.1 from 5: 5 - 0.1 * 0.02 * 40 * 5.
  eng().input().queueScroll(0.1f);
  frames(1);
  EXPECT_NEAR(orbit().desiredDistance, 4.6f, 1e-5f);
  for (int i = 0; i < 200; ++i) {
    eng().input().queueScroll(1);
    frames(1);
  }
  EXPECT_FLOAT_EQ(orbit().desiredDistance, 0.6f);
  frames(300);
  EXPECT_NEAR((obj("Cam")->transform().position() - Vec3{}).magnitude(), 0.6f, 1e-3f);
  for (int i = 0; i < 200; ++i) {
    eng().input().queueScroll(-1);
    frames(1);
  }
  EXPECT_FLOAT_EQ(orbit().desiredDistance, 20);
}

TEST_F(CameraRotateTest, TheFirstFrameOfAPressMovesNothingThoughThePointerJumped) {
  load();
  frames(1);
  eng().input().queuePointerMove({100, 100});
  frames(1);
  // Down somewhere far from where the pointer was: this frame's movement is not a drag.
  eng().input().queuePointerButton(0, true, {600, 400});
  frames(1);
  EXPECT_NE(eng().input().axis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(orbit().xDeg, 0);
  EXPECT_FLOAT_EQ(orbit().yDeg, 0);
  EXPECT_EQ(orbit().idleTimer, 0);
  // The next frame's movement turns it: 10 pixels are 1 unit of "Mouse X", 4 degrees.
  eng().input().queuePointerMove({610, 400});
  frames(1);
  EXPECT_NEAR(orbit().xDeg, 4, 1e-4f);
}

TEST_F(CameraRotateTest, AFingerDragTurnsTheViewAsTheMouseDoes) {
  load();
  frames(1);
  eng().input().queueTouch(0, engine::Touch::Phase::Began, {300, 200});
  frames(1);
  EXPECT_FLOAT_EQ(orbit().xDeg, 0);
  eng().input().queueTouch(0, engine::Touch::Phase::Moved, {310, 195});
  frames(1);
  EXPECT_NEAR(orbit().xDeg, 4, 1e-4f);
  EXPECT_NEAR(orbit().yDeg, 2, 1e-4f);
  eng().input().queueTouch(0, engine::Touch::Phase::Ended, {310, 195});
  frames(1);
  EXPECT_FLOAT_EQ(orbit().idleTimer, 0.02f);
}

TEST_F(CameraRotateTest, IdleCirclingStartsOnTheFiftyFirstFrameAndEasesIn) {
  load();
  frames(1);
  drag({400, 300}, {0, 0}, 1);
  release();  // the first frame without a press
  for (int frame = 2; frame <= 50; ++frame) frames(1);
  EXPECT_FLOAT_EQ(orbit().xDeg, 0);
  EXPECT_FLOAT_EQ(orbit().idleSmooth, 0);
  frames(1);
  EXPECT_GT(orbit().xDeg, 0);
  EXPECT_FLOAT_EQ(orbit().idleSmooth, 0.0001f);
  // Fully eased in after 789 frames of circling: 0.2 degrees a frame.
  frames(788);
  EXPECT_FLOAT_EQ(orbit().idleSmooth, 1);
  const float x = orbit().xDeg;
  frames(1);
  EXPECT_NEAR(orbit().xDeg - x, 0.2f, 1e-4f);
  // A press stops it and starts the count again.
  drag({400, 300}, {0, 0}, 1);
  EXPECT_EQ(orbit().idleSmooth, 0);
  EXPECT_EQ(orbit().idleTimer, 0);
}

TEST_F(CameraRotateTest, WithRotateOnOffZeroOrLessTheViewNeverCirclesOnItsOwn) {
  for (const char* value : {"0", "-1"}) {
    SCOPED_TRACE(value);
    load(R"("position": [0, 0, -5])", std::string(R"(, "rotateOnOff": )") + value);
    frames(2000);
    EXPECT_FLOAT_EQ(orbit().xDeg, 0);
  }
}

TEST_F(CameraRotateTest, ACameraYawedThirtyDegreesEitherWayStartsAtThirty) {
  for (const char* yaw : {"30", "-30"}) {
    SCOPED_TRACE(yaw);
    load(std::string(R"("position": [0, 0, -5], "rotation": [0, )") + yaw + ", 0]");
    EXPECT_NEAR(orbit().xDeg, 30, 1e-3f);
    EXPECT_NEAR(orbit().yDeg, 0, 1e-3f);
  }
  // Each enable starts it again from the camera's placement at that moment.
  orbit().setEnabled(false);
  obj("Cam")->transform().setRotation(engine::Quat::euler(20, 50, 0));
  orbit().setEnabled(true);
  EXPECT_NEAR(orbit().xDeg, 50, 1e-3f);
  EXPECT_NEAR(orbit().yDeg, 20, 1e-3f);
  EXPECT_FLOAT_EQ(orbit().currentDistance, 5);
}

TEST_F(CameraRotateTest, WithoutATargetItMakesOneCamTargetInFrontOfTheCameraAndLeavesTheCameraBe) {
  load(R"("position": [1, 2, 3], "rotation": [0, 90, 0])", R"(, "averageDistance": 4)", false);
  const Vec3 camera = obj("Cam")->transform().position();
  EXPECT_NEAR(camera.x, 1, 1e-5f);
  EXPECT_NEAR(camera.z, 3, 1e-5f);
  const std::vector<engine::Object*> made = eng().findAll("Cam Target");
  ASSERT_EQ(made.size(), 1u);
  const Vec3 at = made[0]->transform().position();
  EXPECT_NEAR(at.x, 5, 1e-4f);
  EXPECT_NEAR(at.y, 2, 1e-4f);
  EXPECT_NEAR(at.z, 3, 1e-4f);
  EXPECT_EQ(orbit().targetObject.object(), made[0]);
  frames(5);
  EXPECT_EQ(eng().findAll("Cam Target").size(), 1u);
  EXPECT_NEAR((obj("Cam")->transform().position() - camera).magnitude(), 0, 1e-3f);
}

}  // namespace

// The garage camera's turntable orbit: drag steps past 10 pixels, the idle circling and the zoom.

#include "game/garage/rotate_car.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/game_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

class RotateCarTest : public testing_support::GameFixture {
 protected:
  // Places the camera at (5, 1, 0), five units out along x from the target and one above it. The
  // default field of view of 46 lies above 37, so a first press of the zoom goes in.
  void load(float sensitivity = 1, float fov = 46) {
    loadSceneJson(R"({"objects": [{"name": "Target", "position": [0, 0, 0]},
      {"name": "Cam", "position": [5, 1, 0], "components": [{"type": "Camera", "fieldOfView": )" +
                  std::to_string(fov) + R"(}, {"type": "rotateCar", "target": "Target", "sensitivity": )" +
                  std::to_string(sensitivity) + R"(}]}]})");
  }
  game::rotateCar& car() { return *obj("Cam")->getComponent<game::rotateCar>(); }
  engine::Camera& camera() { return *obj("Cam")->getComponent<engine::Camera>(); }
  // The camera's heading round the target, in degrees.
  float heading() {
    // Measured from +z toward +x with the height left out, so the start position reads 90. The
    // value jumps between 180 and -180 at -z; the difference of two headings means something only
    // if the camera has not crossed there.
    const Vec3 p = obj("Cam")->transform().position();
    return std::atan2(p.x, p.z) * engine::kRad2Deg;
  }
  // Input is queued and takes effect in a frame, so one is run before the test reads anything.
  void press(Vec2 at) {
    eng().input().queuePointerButton(0, true, at);
    frames(1);
  }
  void moveTo(Vec2 at) {
    eng().input().queuePointerMove(at);
    frames(1);
  }
};

TEST_F(RotateCarTest, ADragOrbitsOnlyOnceThePointerHasGoneMoreThanTenPixelsSideways) {
  const struct {
    float dx, dy;
    // Exactly ten pixels is not enough in either direction, and the 40 pixels of upward movement
    // in the third case do not help.
    bool orbits;
  } cases[] = {{10, 0, false}, {-10, 0, false}, {10, 40, false}, {10.5f, 0, true}, {-10.5f, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("dx " + std::to_string(c.dx) + " dy " + std::to_string(c.dy));
    load();
    frames(1);
    press({400, 300});
    const float before = heading();
    const Vec3 ref = car().mouseReference;
    moveTo({400 + c.dx, 300 + c.dy});
    EXPECT_NEAR(car().mouseOffset.x, c.dx, 1e-4f);
    if (c.orbits) {
      // 150 degrees per second of frame time, and the reference moves up to the pointer.
      EXPECT_NEAR(std::fabs(heading() - before), 150.0f / 60, 1e-3f);
      EXPECT_NEAR(car().mouseReference.x, 400 + c.dx, 1e-4f);
    } else {
      // A held pointer also stops the idle circling, which would have added a third of a degree in
      // this frame.
      EXPECT_NEAR(heading(), before, 1e-5f);
      EXPECT_EQ(car().mouseReference.x, ref.x);
    }
    // Released so that no button is still down when the next case loads.
    eng().input().queuePointerButton(0, false, {400 + c.dx, 300 + c.dy});
    frames(1);
  }
}

TEST_F(RotateCarTest, AFingerDragsAsTheMouseDoes) {
  load();
  frames(1);
  eng().input().queueTouch(0, engine::Touch::Phase::Began, {400, 300});
  frames(1);
  const float before = heading();
  eng().input().queueTouch(0, engine::Touch::Phase::Moved, {410, 300});
  frames(1);
  EXPECT_NEAR(heading(), before, 1e-5f);
  // 420.5 is more than ten pixels from both 400 and 410, so this step must orbit wherever the
  // reference stands.
  eng().input().queueTouch(0, engine::Touch::Phase::Moved, {420.5f, 300});
  frames(1);
  EXPECT_NEAR(heading() - before, 150.0f / 60, 1e-3f);
}

TEST_F(RotateCarTest, LeftAloneItCirclesAtTwentyDegreesASecondInTheSenseOfTheLastDrag) {
  load();
  frames(1);
  const float start = heading();
  frames(60);
  EXPECT_NEAR(heading() - start, 20, 0.05f);  // about +y before any drag
  // It looks at the target while circling.
  const Vec3 toTarget = (Vec3{} - obj("Cam")->transform().position()).normalized();
  EXPECT_GT(engine::dot(obj("Cam")->transform().forward(), toTarget), 0.9999f);
  // A leftward drag step turns the axis over: the circling goes the other way.
  press({400, 300});
  moveTo({380, 300});
  // The sign of the axis outlives the drag, and the idle circling after the release follows it.
  EXPECT_LT(car().rotation.y, 0);
  eng().input().queuePointerButton(0, false, {380, 300});
  frames(1);
  const float now = heading();
  frames(60);
  EXPECT_NEAR(heading() - now, -20, 0.05f);
}

TEST_F(RotateCarTest, ADragStepOfZeroOffsetSumLeavesAnAxisThatTurnsNothing) {
  load();
  frames(1);
  press({400, 300});
  moveTo({420, 280});  // x + y of the offset is 0
  // The offset (20, -20) sums to 0 and so does the axis. The circling reuses that axis, so the
  // camera stands still even after the release.
  EXPECT_EQ(car().rotation.y, 0);
  eng().input().queuePointerButton(0, false, {420, 280});
  frames(1);
  const float now = heading();
  frames(60);
  EXPECT_NEAR(heading(), now, 1e-4f);
}

TEST_F(RotateCarTest, TheZoomButtonEasesTowardThirtyFiveOrSixtyDegreesAndThirtySevenZoomsOut) {
  const struct {
    float fov;
    float toward;
  } cases[] = {{46, 35}, {37.5f, 35}, {37, 60}, {30, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE("fov " + std::to_string(c.fov));
    load(1, c.fov);
    frames(30);
    EXPECT_FLOAT_EQ(camera().fieldOfView, c.fov);  // no zoom before the first press
    car().Zoomcamera();
    EXPECT_EQ(car().zin, c.toward == 35);
    EXPECT_EQ(car().zout, c.toward == 60);
    frames(1);
    // The first frame closes a sixtieth of the gap: from 46 toward 35 that gives 46 - 11/60, about
    // 45.817. After 600 such steps some 0.00004 of the gap is left, well inside the tolerance
    // below.
    EXPECT_NEAR(camera().fieldOfView, c.fov + (c.toward - c.fov) / 60, 1e-4f);
    runSeconds(10);
    EXPECT_NEAR(camera().fieldOfView, c.toward, 0.01f);
  }
}

}  // namespace

// The mouse look: smoothing of the pointer, the turn it builds, the clamp per axis, and folding
// the turn into the base orientation once the pointer rests.

#include "game/bike/perfect_mouse_look.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_fixture.h"

namespace {

using engine::Vec2;
using testing_support::GameFixture;

class PerfectMouseLookTest : public GameFixture {
 protected:
  void load(const std::string& fields = "", const std::string& rotation = "[0, 0, 0]") {
    loadSceneJson(R"({"objects": [{"name": "Eye", "rotation": )" + rotation +
                  R"(, "components": [{"type": "PerfectMouseLook")" + fields + "}]}]}");
    step();
  }
  game::PerfectMouseLook& look() { return *obj("Eye")->getComponent<game::PerfectMouseLook>(); }
  engine::Vec3 euler() { return obj("Eye")->transform().localEulerAngles(); }
  // One physics step with the pointer moved by (dx, dy) pixels: raw axes of a tenth of that.
  void step(float dx = 0, float dy = 0) {
    pointer_ += Vec2{dx, dy};
    if (dx != 0 || dy != 0) eng().input().queuePointerMove(pointer_);
    frames(1, eng().time().fixedStep());
  }
  Vec2 pointer_;  // where the input starts it
};

TEST_F(PerfectMouseLookTest, PointerMovementIsSmoothedAndAddsUpToTheTurn) {
  load();
  step(10, 0);  // raw 1 × sensitivity 2 × smoothing 3 = 6, a third of the way: 2
  EXPECT_FLOAT_EQ(look()._smoothMouse.x, 2);
  EXPECT_FLOAT_EQ(look()._mouseAbsolute.x, 2);
  EXPECT_TRUE(look().movement);
  step(10, 0);
  EXPECT_NEAR(look()._smoothMouse.x, 2 + 4.0f / 3, 1e-5f);
  EXPECT_NEAR(look()._mouseAbsolute.x, 2 + 2 + 4.0f / 3, 1e-5f);
  EXPECT_NEAR(euler().y, 2 + 2 + 4.0f / 3, 1e-3f) << "turned about the world's up axis";
  step(0, 10);
  EXPECT_NEAR(look()._smoothMouse.y, 2, 1e-5f);
  EXPECT_NEAR(euler().x, 360 - 2, 1e-3f) << "pointer up looks up";
}

TEST_F(PerfectMouseLookTest, EachAxisIsClampedToHalfItsRangeBelow360AndUnlimitedFrom360) {
  struct Case {
    const char* fields;
    Vec2 perStep;
    Vec2 absolute;
  };
  const Case cases[] = {
      {"", {0, 100}, {0, 90}},
      {"", {0, -100}, {0, -90}},
      {"", {100, 0}, {-1, 0}},  // yaw unlimited: well past 360
      {R"(, "clampInDegrees": [100, 60])", {100, -100}, {50, -30}},
  };
  for (const Case& c : cases) {
    load(c.fields);
    for (int i = 0; i < 30; ++i) step(c.perStep.x, c.perStep.y);
    const std::string what =
        std::string(c.fields) + " moving " + std::to_string(c.perStep.x) + ", " + std::to_string(c.perStep.y);
    if (c.absolute.x < 0) EXPECT_GT(look()._mouseAbsolute.x, 720) << what;
    else EXPECT_FLOAT_EQ(look()._mouseAbsolute.x, c.absolute.x) << what;
    EXPECT_FLOAT_EQ(look()._mouseAbsolute.y, c.absolute.y) << what;
    if (c.absolute.y != 0) {
      EXPECT_NEAR(euler().x, c.absolute.y > 0 ? 360 - c.absolute.y : -c.absolute.y, 0.05f) << what;
    }
  }
}

TEST_F(PerfectMouseLookTest, AtRestTheTurnBecomesTheBaseAndTheNextMoveStartsFromIt) {
  load("", "[10, 30, 0]");
  EXPECT_NEAR(look().targetDirection.x, 10, 1e-3f);
  EXPECT_NEAR(look().targetDirection.y, 30, 1e-3f);
  EXPECT_FALSE(look().movement);
  step(10, 0);
  int restingAfter = 0;
  while (look().movement && restingAfter < 100) {
    step();
    ++restingAfter;
  }
  ASSERT_FALSE(look().movement);
  EXPECT_GT(restingAfter, 20) << "the smoothed movement dies out over many steps";
  // All of 6 came through the smoothing: the view turned 6 degrees, and that is now the base.
  EXPECT_NEAR(euler().y, 36, 1e-3f);
  EXPECT_NEAR(look().targetDirection.y, 36, 1e-3f);
  EXPECT_NEAR(look().targetDirection.x, 10, 1e-3f);
  EXPECT_EQ(look()._mouseAbsolute, Vec2{});
  step(10, 0);
  EXPECT_NEAR(euler().y, 38, 1e-3f);
}

}  // namespace

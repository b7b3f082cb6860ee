// The joystick adapter through real on-screen pointer events: drags on either joystick, drags
// past a background's edge, the screen halves, presses by object name, and the release.

#include "game/bike/mobile_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/bike/control_hub.h"
#include "game/game_fixture.h"

namespace {

using engine::Touch;
using engine::Vec2;
using engine::Vec3;
using testing_support::GameFixture;

// 800 x 480 pixels, one pixel per canvas unit. Both backgrounds have their pivot at the bottom
// right: the right one spans x 580 … 780, y 20 … 220; the left one x 20 … 220, y 20 … 170.
const char* kScene = R"({"objects": [
  {"name": "gameScenario", "components": [{"type": "controlHub"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"},
     {"type": "mobileControls", "bgImgJoyRight": "Canvas/Stick", "bgImgJoyLeft": "Canvas/LeftStick"}],
   "children": [
    {"name": "Stick", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
       "anchoredPosition": [-20, 20], "sizeDelta": [200, 200]}, {"type": "Image"}],
     "children": [{"name": "Knob", "components": [{"type": "UiRect", "sizeDelta": [60, 60]},
                                                  {"type": "Image", "raycastTarget": false}]}]},
    {"name": "LeftStick", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [1, 0],
       "anchoredPosition": [220, 20], "sizeDelta": [200, 150]}, {"type": "Image"}],
     "children": [{"name": "KnobLeft", "components": [{"type": "UiRect", "sizeDelta": [60, 60]},
                                                      {"type": "Image", "raycastTarget": false}]}]},
    {"name": "Button_X", "components": [
       {"type": "UiRect", "anchoredPosition": [-300, 150], "sizeDelta": [60, 60]}, {"type": "Image"}]},
    {"name": "Button_R", "components": [
       {"type": "UiRect", "anchoredPosition": [-200, 150], "sizeDelta": [60, 60]}, {"type": "Image"}]},
    {"name": "Button_Rf", "components": [
       {"type": "UiRect", "anchoredPosition": [-100, 150], "sizeDelta": [60, 60]}, {"type": "Image"}]},
    {"name": "Button_E", "components": [
       {"type": "UiRect", "anchoredPosition": [0, 150], "sizeDelta": [60, 60]}, {"type": "Image"}]},
    {"name": "Button_rev", "components": [
       {"type": "UiRect", "anchoredPosition": [100, 150], "sizeDelta": [60, 60]}, {"type": "Image"}]}]}]})";

// Each helper queues one pointer event and runs one frame, so the adapter has handled the event by
// the time the helper returns and the hub can be read straight away.
class MobileControlsTest : public GameFixture {
 protected:
  void SetUp() override { load(800); }
  void load(int screenWidth) {
    // The screen size is set before the scene loads, and a frame follows, so the layout already
    // matches it when a test asks where an object is.
    eng().device().setScreen(screenWidth, 480, 96);
    loadSceneJson(kScene);
    frames(1);
  }
  game::controlHub& hub() { return *obj("gameScenario")->getComponent<game::controlHub>(); }
  game::mobileControls& adapter() { return *obj("Canvas")->getComponent<game::mobileControls>(); }
  Vec2 knob(const char* path) { return obj(path)->getComponent<engine::UiRect>()->anchoredPosition; }
  // Taken from the laid-out rectangle in screen pixels, so it can be used directly as a pointer
  // position: the right background gives (680, 120).
  Vec2 centreOf(const std::string& path) {
    const engine::Rect r = eng().system<engine::UiSystem>()->screenRect(*obj(path));
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void press(Vec2 p) {
    eng().input().queuePointerButton(0, true, p);
    frames(1);
  }
  void dragTo(Vec2 p) {
    eng().input().queuePointerMove(p);
    frames(1);
  }
  void releaseAt(Vec2 p) {
    eng().input().queuePointerButton(0, false, p);
    frames(1);
  }
};

// Stick vectors lie in the x-z plane: sideways is x, up the screen is z, and y stays 0.
void expectVec(Vec3 v, float x, float z, const std::string& what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_FLOAT_EQ(v.y, 0) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST_F(MobileControlsTest, DragsMapOntoTheJoysticksAndPastTheEdgeStayAtLengthOne) {
  // (799, 479) is (19, 459) from the pivot: the vector (1.19, 3.59) scaled down to length 1.
  const float kFar = std::sqrt(1.19f * 1.19f + 3.59f * 3.59f);
  struct Case {
    const char* name;
    const char* pressOn;
    Vec2 to;
    bool left;
    float x, z;
  };
  // The position is measured from the pivot at the bottom right, divided by the background's size,
  // and mapped to x × 2 + 1 and y × 2 - 1. For (730, 170) that is -50 / 200 = -0.25, giving 0.5,
  // and 150 / 200 = 0.75, giving 0.5. The corner (580, 20) gives (-1, -1), which is scaled down to
  // 0.707 on each axis.
  const Case cases[] = {
      {"right, centre", "Canvas/Stick", {680, 120}, false, 0, 0},
      {"right, up and right", "Canvas/Stick", {730, 170}, false, 0.5f, 0.5f},
      {"right, bottom left corner", "Canvas/Stick", {580, 20}, false, -0.707107f, -0.707107f},
      {"right, past the right edge", "Canvas/Stick", {795, 120}, false, 1, 0},
      {"right, far past the top", "Canvas/Stick", {799, 479}, false, 1.19f / kFar, 3.59f / kFar},
      {"left, sideways", "Canvas/LeftStick", {170, 95}, true, 0.5f, 0},
      {"left, forward (height 150)", "Canvas/LeftStick", {120, 132.5f}, true, 0, 0.5f},
  };
  for (const Case& c : cases) {
    // The drag has to begin on the background: the pressed object goes on getting the drag even
    // when the pointer leaves its rectangle, as in the two rows past the edge.
    press(centreOf(c.pressOn));
    dragTo(c.to);
    const Vec3 v = c.left ? adapter().inputVectorLeft : adapter().inputVector;
    expectVec(v, c.x, c.z, c.name);
    EXPECT_LE(v.magnitude(), 1 + 1e-5f) << c.name;
    const Vec2 k = knob(c.left ? "Canvas/LeftStick/KnobLeft" : "Canvas/Stick/Knob");
    // The knob moves by the vector times half the background's size, so 0.5 puts it 50 units
    // sideways. On the left background, 150 high, 0.5 forward is only 37.5.
    EXPECT_NEAR(k.x, c.x * 200 * 0.5f, 1e-2f) << c.name;
    EXPECT_NEAR(k.y, c.z * (c.left ? 150 : 200) * 0.5f, 1e-2f) << c.name;
    // The left stick feeds the rider's lean and the right stick the steering and throttle, and
    // neither may leak into the other's fields.
    if (c.left) {
      EXPECT_NEAR(hub().HorizontalMassShift, c.x, 1e-4f) << c.name;
      EXPECT_NEAR(hub().VerticalMassShift, c.z, 1e-4f) << c.name;
      EXPECT_FLOAT_EQ(hub().Vertical, 0) << c.name;
    } else {
      EXPECT_NEAR(hub().Horizontal, c.x, 1e-4f) << c.name;
      EXPECT_NEAR(hub().Vertical, c.z, 1e-4f) << c.name;
      EXPECT_FLOAT_EQ(hub().VerticalMassShift, 0) << c.name;
    }
    // The release clears both sticks, so the next case starts from zero.
    releaseAt(c.to);
  }
}

TEST_F(MobileControlsTest, TheLeftStickAnswersOnlyBelow170Pixels) {
  press(centreOf("Canvas/LeftStick"));
  dragTo({170, 95});
  // Had this drag at y = 180 been taken, the vector would be (0, 1.13) scaled to (0, 1), clearly
  // different from the (0.5, 0) that must stay.
  dragTo({120, 180});
  expectVec(adapter().inputVectorLeft, 0.5f, 0, "held from the last drag below 170");
  EXPECT_FLOAT_EQ(hub().HorizontalMassShift, 0.5f);
  EXPECT_FLOAT_EQ(hub().Horizontal, 0) << "nor does the right stick take it";
}

TEST_F(MobileControlsTest, TheScreenIsSplitAtTheIntegerHalfOfItsWidth) {
  for (int width : {800, 801}) {
    load(width);
    press(centreOf("Canvas/Stick"));
    // With a width of 801 the exact half is 400.5, and a pointer there would not be to the right
    // of it. It counts as right only because the integer division gives 400.
    dragTo({400.5f, 120});
    dragTo({400, 120});
    // 400.5 is right of 801 / 2 = 400 (and of 400 for 800); 400 itself is on neither side.
    EXPECT_NEAR(adapter().inputVector.x, -1, 0.01f) << width;
    EXPECT_NEAR(hub().Horizontal, -1, 0.01f) << width;
    // The drag to x = 400 is low enough for the left stick, so the untouched lean shows that the
    // left side does not claim it either.
    EXPECT_FLOAT_EQ(hub().HorizontalMassShift, 0) << width;
    releaseAt({400, 120});
  }
}

TEST_F(MobileControlsTest, PressingTheStickMovesItAtOnce) {
  // No drag follows, so the values come from the press alone.
  press({730, 170});
  expectVec(adapter().inputVector, 0.5f, 0.5f, "press");
  EXPECT_FLOAT_EQ(hub().Vertical, 0.5f);
  EXPECT_FLOAT_EQ(hub().Horizontal, 0.5f);
  releaseAt({730, 170});
  // As a drag, this same point, (170, 95), gives 0.5 sideways; as a press it must leave the left
  // vector at 0.
  press(centreOf("Canvas/LeftStick") + Vec2{50, 0});
  expectVec(adapter().inputVectorLeft, 0, 0, "a press on the left background is no drag");
}

TEST_F(MobileControlsTest, ButtonsSetTheirFlagUntilAnyReleaseAndStabilityModeToggles) {
  // The member pointer names the hub flag that the button with this object name sets.
  struct Case {
    const char* name;
    bool game::controlHub::*flag;
  };
  const Case cases[] = {{"Button_X", &game::controlHub::rearBrakeOn},
                        {"Button_R", &game::controlHub::restartBike},
                        {"Button_Rf", &game::controlHub::fullRestartBike},
                        {"Button_rev", &game::controlHub::reverse}};
  for (const Case& c : cases) {
    const Vec2 p = centreOf(std::string("Canvas/") + c.name);
    press(p);
    EXPECT_TRUE(hub().*c.flag) << c.name;
    frames(3);
    EXPECT_TRUE(hub().*c.flag) << c.name << " holds while pressed";
    // The flags add up as 0 or 1 each, so a total of 1 proves that the button set its own flag and
    // no other.
    EXPECT_EQ(hub().rearBrakeOn + hub().restartBike + hub().fullRestartBike + hub().reverse, 1) << c.name;
    releaseAt(p);
    EXPECT_FALSE(hub().*c.flag) << c.name;
  }
  const Vec2 e = centreOf("Canvas/Button_E");
  // This button flips its mode on the press, so the release that clears the other flags must leave
  // it alone, and only a second press turns it off.
  press(e);
  releaseAt(e);
  EXPECT_TRUE(hub().ESPMode) << "kept through the release";
  press(e);
  EXPECT_FALSE(hub().ESPMode);
}

TEST_F(MobileControlsTest, AnyReleaseResetsBothSticksTheirKnobsAndTheHubButStabilityMode) {
  // Set beforehand because it is the one hub flag that has to survive the reset.
  hub().ESPMode = true;
  // Separate touch ids let both sticks and a button be held at once, which a single pointer cannot
  // do.
  eng().input().queueTouch(0, Touch::Phase::Began, centreOf("Canvas/Stick"));
  eng().input().queueTouch(1, Touch::Phase::Began, centreOf("Canvas/LeftStick"));
  frames(1);
  eng().input().queueTouch(0, Touch::Phase::Moved, {730, 170});
  eng().input().queueTouch(1, Touch::Phase::Moved, {170, 95});
  frames(1);
  eng().input().queueTouch(2, Touch::Phase::Began, centreOf("Canvas/Button_X"));
  frames(1);
  // These checks make sure that there is something to reset; without them the zeros expected below
  // could pass with no input having arrived.
  ASSERT_FLOAT_EQ(hub().Vertical, 0.5f);
  ASSERT_FLOAT_EQ(hub().HorizontalMassShift, 0.5f);
  ASSERT_TRUE(hub().rearBrakeOn);
  // Only one button is really pressed, so the other flags are written by hand for the release to
  // clear.
  hub().restartBike = hub().fullRestartBike = hub().reverse = true;
  // Only the left stick's finger lifts. Touches 0 and 2 are still down, yet the right stick and
  // the rear brake must be cleared as well.
  eng().input().queueTouch(1, Touch::Phase::Ended, {170, 95});
  frames(1);
  expectVec(adapter().inputVector, 0, 0, "right");
  expectVec(adapter().inputVectorLeft, 0, 0, "left");
  // A zero anchored position puts each knob back at the middle of its background.
  EXPECT_EQ(knob("Canvas/Stick/Knob"), Vec2{});
  EXPECT_EQ(knob("Canvas/LeftStick/KnobLeft"), Vec2{});
  EXPECT_FLOAT_EQ(hub().Vertical, 0);
  EXPECT_FLOAT_EQ(hub().Horizontal, 0);
  EXPECT_FLOAT_EQ(hub().VerticalMassShift, 0);
  EXPECT_FLOAT_EQ(hub().HorizontalMassShift, 0);
  EXPECT_FALSE(hub().rearBrakeOn || hub().restartBike || hub().fullRestartBike || hub().reverse);
  EXPECT_TRUE(hub().ESPMode);
}

}  // namespace

// Keys, pointer and virtual buttons: "pressed" and "released" hold for exactly one frame.

#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(InputTest, QueuedChangesTakeEffectAtTheNextFrameForOneFrame) {
  engine::Input in;
  in.queueKey("right shift", true);
  EXPECT_FALSE(in.key("right shift"));
  in.beginFrameInternal(1);
  EXPECT_TRUE(in.key("right shift"));
  EXPECT_TRUE(in.keyDown("right shift"));
  in.beginFrameInternal(2);
  EXPECT_TRUE(in.key("right shift"));
  EXPECT_FALSE(in.keyDown("right shift"));
  in.queueKey("right shift", false);
  in.beginFrameInternal(3);
  EXPECT_FALSE(in.key("right shift"));
  EXPECT_TRUE(in.keyUp("right shift"));
  in.beginFrameInternal(4);
  EXPECT_FALSE(in.keyUp("right shift"));
  // Down and up between two frames: pressed and released in the same frame, not held.
  in.queueKey("escape", true);
  in.queueKey("escape", false);
  in.beginFrameInternal(5);
  EXPECT_TRUE(in.keyDown("escape"));
  EXPECT_TRUE(in.keyUp("escape"));
  EXPECT_FALSE(in.key("escape"));
}

TEST(InputTest, VirtualButtonsSetDuringAFrameCountForThatFrame) {
  engine::Input in;
  in.beginFrameInternal(1);
  in.setButtonNow("race", true);
  EXPECT_TRUE(in.buttonPressed("race"));
  EXPECT_TRUE(in.buttonHeld("race"));
  in.setButtonNow("race", true);  // holding again is no second press
  in.beginFrameInternal(2);
  EXPECT_FALSE(in.buttonPressed("race"));
  in.queueButton("race", false);
  in.beginFrameInternal(3);
  EXPECT_TRUE(in.buttonReleased("race"));
}

TEST(InputTest, PointerMovementGivesTheMouseAxesAndTouchesHaveTheirPhases) {
  engine::Input in;
  in.queuePointerMove({100, 100});
  in.beginFrameInternal(1);
  in.queuePointerMove({130, 90});
  in.queueScroll(0.1f);
  in.beginFrameInternal(2);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(in.axis("Mouse ScrollWheel"), 0.1f);
  in.beginFrameInternal(3);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.0f);

  in.queueTouch(7, engine::Touch::Phase::Began, {10, 20});
  in.beginFrameInternal(4);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].phase, engine::Touch::Phase::Began);
  in.queueTouch(7, engine::Touch::Phase::Moved, {15, 20});
  in.beginFrameInternal(5);
  EXPECT_EQ(in.touches()[0].phase, engine::Touch::Phase::Moved);
  EXPECT_FLOAT_EQ(in.touches()[0].delta.x, 5.0f);
  in.queueTouch(7, engine::Touch::Phase::Ended, {15, 20});
  in.beginFrameInternal(6);
  EXPECT_EQ(in.touches()[0].phase, engine::Touch::Phase::Ended);
  in.beginFrameInternal(7);
  EXPECT_TRUE(in.touches().empty());
}

}  // namespace

namespace {

TEST(InputTest, ThePrimaryPointerIsTheLeftButtonOrElseTheFingerDownLongest) {
  using engine::Touch;
  engine::Input in;
  in.queueTouch(4, Touch::Phase::Began, {50, 60});
  in.beginFrameInternal(1);
  EXPECT_TRUE(in.primaryDown());
  EXPECT_TRUE(in.primaryHeld());
  EXPECT_EQ(in.primaryPosition(), (engine::Vec2{50, 60}));
  EXPECT_FALSE(in.pointerHeld(0));  // the UI's mouse button stays its own
  in.queueTouch(7, Touch::Phase::Began, {400, 400});
  in.queueTouch(4, Touch::Phase::Moved, {58, 54});
  in.beginFrameInternal(2);
  EXPECT_FALSE(in.primaryDown());
  EXPECT_EQ(in.primaryPosition(), (engine::Vec2{58, 54}));
  EXPECT_EQ(in.primaryDelta(), (engine::Vec2{8, -6}));
  // The mouse button, while held, comes first.
  in.queuePointerButton(0, true, {200, 100});
  in.beginFrameInternal(3);
  EXPECT_TRUE(in.primaryDown());
  EXPECT_EQ(in.primaryPosition(), (engine::Vec2{200, 100}));
  in.queuePointerButton(0, false, {200, 100});
  in.queueTouch(4, Touch::Phase::Ended, {58, 54});
  in.beginFrameInternal(4);
  // The first finger lifted: the second one is the primary pointer now, not pressed anew.
  EXPECT_TRUE(in.primaryHeld());
  EXPECT_FALSE(in.primaryDown());
  EXPECT_EQ(in.primaryPosition(), (engine::Vec2{400, 400}));
  in.queueTouch(7, Touch::Phase::Ended, {400, 400});
  in.beginFrameInternal(5);
  EXPECT_FALSE(in.primaryHeld());
}

TEST(InputTest, TheKeyMapTurnsPhysicalKeysIntoTheKeysTheGameReads) {
  engine::Input in;
  // "i" stands for "w", "w" for "up" (swapped away), the old "up" for nothing.
  in.setKeyMap({{"i", "w"}, {"w", "up"}, {"up", ""}, {"q", "q"}});
  in.beginFrameInternal(1);
  in.queueKey("i", true);
  in.queueKey("up", true);
  in.beginFrameInternal(2);
  EXPECT_TRUE(in.keyDown("w"));
  EXPECT_TRUE(in.key("w"));
  EXPECT_FALSE(in.key("i"));
  EXPECT_FALSE(in.key("up"));
  EXPECT_TRUE(in.rawKey("i"));
  EXPECT_TRUE(in.rawKeyDown("up"));
  EXPECT_EQ(in.rawKeysPressed(), (std::vector<std::string>{"i", "up"}));
  // Two physical keys on one name: it stays held until both are up.
  in.queueKey("w", true);
  in.beginFrameInternal(3);
  EXPECT_TRUE(in.key("up"));
  in.queueKey("i", false);
  in.beginFrameInternal(4);
  EXPECT_TRUE(in.keyUp("w"));
  EXPECT_TRUE(in.key("up"));
  EXPECT_TRUE(in.rawKeysPressed().empty());
  EXPECT_EQ(in.keyMap().count("q"), 0u) << "a key standing for itself needs no entry";

  // A new map: the held key lets go of what it held, and holds nothing until pressed again.
  in.setKeyMap({});
  EXPECT_TRUE(in.key("up")) << "a map takes effect at the next frame";
  in.beginFrameInternal(5);
  EXPECT_TRUE(in.keyUp("up"));
  EXPECT_FALSE(in.key("w"));
  in.queueKey("w", false);
  in.queueKey("w", true);
  in.beginFrameInternal(6);
  EXPECT_TRUE(in.keyDown("w"));
  EXPECT_FALSE(in.key("up"));
}

TEST(InputTest, AConsumedPressReachesNoReaderAndItsReleaseNeither) {
  engine::Input in;
  in.queueKey("return", true);
  in.beginFrameInternal(1);
  ASSERT_TRUE(in.keyDown("return"));
  in.consumeKeyPress("return");
  EXPECT_FALSE(in.keyDown("return"));
  EXPECT_FALSE(in.key("return"));
  EXPECT_TRUE(in.rawKey("return")) << "the physical key is still down";
  in.queueKey("return", false);
  in.beginFrameInternal(2);
  EXPECT_FALSE(in.keyUp("return"));
  // Only this frame's press can be taken.
  in.queueKey("space", true);
  in.beginFrameInternal(3);
  in.beginFrameInternal(4);
  in.consumeKeyPress("space");
  EXPECT_TRUE(in.key("space"));
}

TEST(InputTest, FocusAndControllerEventsCountFromTheNextFrameForOneFrame) {
  engine::Input in;
  EXPECT_TRUE(in.hasFocus());
  in.queueGamepadConnected(true);
  in.queueGamepadConnected(true);
  in.queueFocus(false);
  EXPECT_TRUE(in.hasFocus());
  in.beginFrameInternal(1);
  EXPECT_FALSE(in.hasFocus());
  EXPECT_TRUE(in.focusLostThisFrame());
  EXPECT_EQ(in.gamepadCount(), 2);
  EXPECT_FALSE(in.gamepadDisconnectedThisFrame());
  in.queueFocus(false);  // lost again while lost: no second loss
  in.queueGamepadConnected(false);
  in.beginFrameInternal(2);
  EXPECT_FALSE(in.focusLostThisFrame());
  EXPECT_TRUE(in.gamepadDisconnectedThisFrame());
  EXPECT_EQ(in.gamepadCount(), 1);
  in.queueFocus(true);
  in.queueGamepadConnected(false);
  in.queueGamepadConnected(false);  // more unplugged than plugged in: the count stays at 0
  in.beginFrameInternal(3);
  EXPECT_TRUE(in.hasFocus());
  EXPECT_EQ(in.gamepadCount(), 0);
  in.beginFrameInternal(4);
  EXPECT_FALSE(in.gamepadDisconnectedThisFrame());
}

TEST(InputTest, KeyNamesFromFilesAreCheckedAgainstTheKeyboardsNames) {
  for (const char* k : {"w", "2", "left shift", "return", "[7]", "f11", "page down"})
    EXPECT_TRUE(engine::isKeyboardKeyName(k)) << k;
  for (const char* k : {"", "W", "shift", "f13", "[10]", "left  shift"})
    EXPECT_FALSE(engine::isKeyboardKeyName(k)) << k;
}

}  // namespace

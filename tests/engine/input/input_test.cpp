// Keys, pointer and virtual buttons: "pressed" and "released" hold for exactly one frame.

#include "engine/input/input.h"

#include <gtest/gtest.h>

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

}  // namespace

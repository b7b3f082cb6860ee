// The keyboard adapter's state machine: forward, backward, wheelie and front brake at standstill,
// moving and reversing; the rider's lean keys; the freeze key; steering, stability mode, restart;
// and the adapter driving the real bike.

#include "game/bike/keyboard_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bike/bike_fixture.h"

namespace {

using testing_support::BikeFixture;
using testing_support::BikeOptions;

// Tests queue input, run frames and then read the hub that the adapter writes. Queued input has no
// effect until the next frame, so each change needs a frame before it is checked.
class KeyboardControlsTest : public BikeFixture {
 protected:
  // The bike's controller is switched off, so that the speed the adapter reads is the test's.
  void SetUp() override { load(false); }
  void load(bool controllerRuns) {
    // Input outlives scenes: let go of everything a previous case held.
    for (const char* button : {"race", "FrontBrake", "left", "right", "Wheelie", "ESP", "backward", "Reset"})
      release(button);
    // A leftover "2" matters most here, since it would freeze the hub for the whole next case.
    for (const char* key : {"2", "f", "v", "e", "q", "right shift"}) holdKey(key, false);
    // The releases are only queued so far. This frame applies them while the old scene is still
    // loaded, so the new adapter does not take them for releases of its own.
    frames(1);
    BikeOptions o;
    o.controllerEnabled = controllerRuns;
    o.extraObjects = R"(, {"name": "Controls", "components": [{"type": "keyboardControls"}]})";
    loadBike(o);
    frames(1);
  }
  void press(const std::string& button) { eng().input().queueButton(button, true); }
  void release(const std::string& button) { eng().input().queueButton(button, false); }
  void holdKey(const std::string& key, bool down = true) { eng().input().queueKey(key, down); }
  void setSpeed(float kmh) { bike().bikeSpeed = kmh; }
};

TEST_F(KeyboardControlsTest, ButtonsSetThrottleBrakeAndReverseBySpeed) {
  // The fields from reverse to kmh are the state written before the frames run, held lists the
  // buttons pressed, and the want fields are the state expected afterwards.
  struct Case {
    const char* name;
    bool reverse;
    float vertical;
    bool rearBrake, reverseOn;
    float kmh;
    std::vector<std::string> held;
    float wantVertical;
    bool wantReverse, wantRearBrake, wantReverseOn;
  };
  // The rows fall into three groups: standing (speed 0), moving forward (30) and rolling backward
  // (reverse set, speed 3). The same button differs between them: "backward" asks for reverse when
  // standing, brakes when moving, and drives on at 0.89 when already reversing. With wheelie and
  // front brake together the brake wins, at -1.
  const Case cases[] = {
      {"race at standstill", true, 0, false, true, 0, {"race"}, 0.89f, false, false, false},
      {"wheelie at standstill", true, 0, false, true, 0, {"Wheelie"}, 1, false, false, false},
      {"backward at standstill", false, 0, false, false, 0, {"backward"}, 0.89f, true, false, false},
      {"nothing at standstill", true, 0.5f, true, true, 0, {}, 0.5f, false, false, true},
      {"race moving", false, 0, false, false, 30, {"race"}, 0.89f, false, false, false},
      {"backward moving", false, 0.89f, false, false, 30, {"backward"}, -1, false, true, false},
      {"wheelie moving", false, 0, false, false, 30, {"Wheelie"}, 1, false, false, false},
      {"front brake moving", false, 0.89f, false, false, 30, {"FrontBrake"}, -1, false, false, false},
      {"wheelie and front brake", false, 0, false, false, 30, {"Wheelie", "FrontBrake"}, -1, false, false, false},
      {"nothing moving", false, 0.89f, true, false, 30, {}, 0, false, false, false},
      {"backward while reversing", true, 0, false, true, 3, {"backward"}, 0.89f, true, false, true},
      {"race while reversing", true, 0.5f, false, true, 3, {"race"}, 0.5f, true, true, true},
      {"nothing while reversing", true, 0.89f, true, true, 3, {}, 0, true, false, true},
  };
  for (const Case& c : cases) {
    load(false);
    // The starting state goes in after load, because load runs a frame in which the adapter would
    // overwrite it.
    hub().reverse = c.reverse;
    hub().Vertical = c.vertical;
    hub().rearBrakeOn = c.rearBrake;
    bike().isReverseOn = c.reverseOn;
    setSpeed(c.kmh);
    for (const std::string& b : c.held) press(b);
    frames(2);  // "backward" takes effect on the frame after its press
    EXPECT_FLOAT_EQ(hub().Vertical, c.wantVertical) << c.name;
    EXPECT_EQ(hub().reverse, c.wantReverse) << c.name;
    EXPECT_EQ(hub().rearBrakeOn, c.wantRearBrake) << c.name;
    EXPECT_EQ(bike().isReverseOn, c.wantReverseOn) << c.name;
  }
}

TEST_F(KeyboardControlsTest, RaceFromStandstillThenLettingGoWhileMovingCoasts) {
  press("race");
  frames(1);
  EXPECT_FLOAT_EQ(hub().Vertical, 0.89f);
  EXPECT_TRUE(logged("Forward Pressed"));
  // The speed has to be set before the button is let go: at standstill, releasing everything
  // leaves Vertical as it was, and only a moving bike has it put back to 0.
  setSpeed(40);
  frames(1);
  release("race");
  frames(1);
  EXPECT_FLOAT_EQ(hub().Vertical, 0);
  EXPECT_FALSE(hub().rearBrakeOn);
  EXPECT_TRUE(logged("Forward Up"));
}

TEST_F(KeyboardControlsTest, BackwardWhileMovingBrakesThenAtStandstillRequestsReverse) {
  setSpeed(40);
  press("backward");
  frames(2);
  EXPECT_TRUE(logged("Backward Down"));
  EXPECT_FLOAT_EQ(hub().Vertical, -1);
  EXPECT_TRUE(hub().rearBrakeOn);
  EXPECT_FALSE(hub().reverse);
  // The button stays down and only the speed changes, so the same hold turns from braking at -1
  // into reversing at 0.89.
  setSpeed(0);
  frames(1);
  EXPECT_TRUE(hub().reverse);
  EXPECT_FLOAT_EQ(hub().Vertical, 0.89f);
  EXPECT_FALSE(hub().rearBrakeOn) << "the brake goes off once the bike stands";
  EXPECT_FALSE(obj("Controls")->getComponent<game::keyboardControls>()->brake);
  release("backward");
  frames(1);
  EXPECT_TRUE(logged("Backward Up"));
}

TEST_F(KeyboardControlsTest, FrontBrakeOrWheelieWhileMovingLeavesTheRearBrakeAsItWas) {
  setSpeed(40);
  press("backward");
  frames(2);
  ASSERT_TRUE(hub().rearBrakeOn);
  // The release and the new press are queued for the same frame. A moving frame with nothing held
  // between them would clear the rear brake, and there would be nothing left to keep.
  release("backward");
  press("FrontBrake");
  frames(2);
  EXPECT_FLOAT_EQ(hub().Vertical, -1);
  EXPECT_TRUE(hub().rearBrakeOn) << "both brakes";
  release("FrontBrake");
  // Now nothing is held while moving, which is the case that clears both the throttle value and
  // the rear brake.
  frames(1);
  EXPECT_FLOAT_EQ(hub().Vertical, 0);
  EXPECT_FALSE(hub().rearBrakeOn);
}

TEST_F(KeyboardControlsTest, LeanKeysStepByATenthPerFrameUpToOneAndDropToZeroWhenLetGo) {
  // The member pointer picks which hub value a key moves, and sign gives the direction, so one
  // loop covers both pairs of keys.
  struct Case {
    const char* key;
    float game::controlHub::*field;
    float sign;
  };
  const Case cases[] = {{"f", &game::controlHub::VerticalMassShift, 1},
                        {"v", &game::controlHub::VerticalMassShift, -1},
                        {"e", &game::controlHub::HorizontalMassShift, 1},
                        {"q", &game::controlHub::HorizontalMassShift, -1}};
  for (const Case& c : cases) {
    holdKey(c.key);
    // Ten steps of 0.1 reach the limit and five more press against it: frame 7 expects 0.7, frame
    // 15 expects min(1.5, 1) = 1. The tolerance is for the rounding that repeated adding builds
    // up.
    for (int n = 1; n <= 15; ++n) {
      frames(1);
      EXPECT_NEAR(hub().*c.field, c.sign * std::min(0.1f * static_cast<float>(n), 1.0f), 1e-5f)
          << c.key << " frame " << n;
    }
    EXPECT_FLOAT_EQ(hub().*c.field, c.sign) << c.key << " stays at the limit";
    holdKey(c.key, false);
    // One frame is enough to go from the full lean to 0; the shift does not step back down by
    // tenths.
    frames(1);
    EXPECT_FLOAT_EQ(hub().*c.field, 0) << c.key;
  }
  // Both keys of a pair: both changes apply, so the shift holds where it was.
  holdKey("f");
  // Five frames of "f" give 0.5. With "v" held as well, each frame adds 0.1 and takes it off
  // again.
  frames(5);
  holdKey("v");
  frames(3);
  EXPECT_NEAR(hub().VerticalMassShift, 0.5f, 1e-5f);
}

TEST_F(KeyboardControlsTest, HoldingTwoFreezesTheHubAndLosesThePressesMadeMeanwhile) {
  // An adapter with nothing held would clear the lean and the restart flag in its next frame, so
  // finding these values unchanged shows that the hub was not written at all.
  hub().Vertical = 0.3f;
  hub().Horizontal = 0.2f;
  hub().VerticalMassShift = 0.4f;
  hub().restartBike = true;
  holdKey("2");
  // The freeze must be in force before the presses arrive, so that they fall in frozen frames.
  frames(1);
  press("race");
  press("right");
  press("ESP");
  press("Reset");
  holdKey("f");
  frames(3);
  EXPECT_FLOAT_EQ(hub().Vertical, 0.3f);
  EXPECT_FLOAT_EQ(hub().Horizontal, 0.2f);
  EXPECT_FLOAT_EQ(hub().VerticalMassShift, 0.4f);
  EXPECT_TRUE(hub().restartBike);
  EXPECT_FALSE(hub().ESPMode);
  holdKey("2", false);
  // What is read from held state comes back at once: steering goes to 1, and the lean goes on from
  // its frozen value, 0.4 + 0.1 = 0.5. What needs the moment of the press (Forward, the stability
  // toggle, the restart) stays lost although the buttons are still down.
  frames(1);
  EXPECT_FLOAT_EQ(hub().Horizontal, 1) << "held buttons count again";
  EXPECT_NEAR(hub().VerticalMassShift, 0.5f, 1e-5f);
  EXPECT_FALSE(hub().restartBike);
  EXPECT_FALSE(obj("Controls")->getComponent<game::keyboardControls>()->Forward) << "the press was missed";
}

TEST_F(KeyboardControlsTest, SteeringFollowsTheHeldButtonsLeftFirst) {
  struct Case {
    std::vector<std::string> held;
    float horizontal;
  };
  const Case cases[] = {{{"left"}, -1}, {{"right"}, 1}, {{"left", "right"}, -1}, {{}, 0}};
  for (const Case& c : cases) {
    for (const char* b : {"left", "right"}) release(b);
    for (const std::string& b : c.held) press(b);
    frames(2);
    EXPECT_FLOAT_EQ(hub().Horizontal, c.horizontal) << c.held.size() << " held";
  }
}

TEST_F(KeyboardControlsTest, StabilityModeTogglesOnEachPressAndRestartLastsUntilAPhysicsStepSawIt) {
  press("ESP");
  // The even number of frames is deliberate: a toggle on every held frame would flip four times
  // and end up off again.
  frames(4);
  EXPECT_TRUE(hub().ESPMode) << "once per press, not per frame held";
  release("ESP");
  // The release needs a frame of its own, or the adapter would not see the second press as a new
  // one.
  frames(1);
  press("ESP");
  frames(1);
  EXPECT_FALSE(hub().ESPMode);

  holdKey("right shift");
  press("Reset");
  // Frames of 0.02 s match the physics step, so a step sees the restart in the same frame and the
  // flag can go in the next. The full restart follows the held keys instead and lasts until the
  // shift is let go.
  frames(1, 0.02f);
  EXPECT_TRUE(hub().restartBike);
  EXPECT_TRUE(hub().fullRestartBike);
  frames(1, 0.02f);
  EXPECT_FALSE(hub().restartBike) << "still held, but pressed only in the frame before";
  EXPECT_TRUE(hub().fullRestartBike);
  holdKey("right shift", false);
  frames(1, 0.02f);
  EXPECT_FALSE(hub().fullRestartBike);
  release("Reset");

  // Frames far shorter than the physics step: the press waits on the hub for the next step.
  frames(1, 0.02f);
  press("Reset");
  // At 0.004 s it takes about five frames to fill one physics step, so the flag must outlast
  // several frames. The step counter tells when one has run.
  frames(1, 0.004f);
  const uint64_t pressedAt = eng().time().physicsStepCount();
  while (eng().time().physicsStepCount() == pressedAt) {
    EXPECT_TRUE(hub().restartBike) << "lost before a step saw it";
    frames(1, 0.004f);
  }
  frames(1, 0.004f);
  EXPECT_FALSE(hub().restartBike) << "one press, one restart";

  // Pressed while the game is paused, it is dropped and does not act on resume.
  release("Reset");
  frames(1, 0.02f);
  // No physics step runs at time scale 0, so a press that waited for one would still be pending on
  // resume and restart the bike then.
  eng().time().setTimeScale(0);
  press("Reset");
  frames(3, 0.02f);
  EXPECT_FALSE(hub().restartBike);
  eng().time().setTimeScale(1);
  frames(2, 0.02f);
  EXPECT_FALSE(hub().restartBike);
}

TEST_F(KeyboardControlsTest, OrdinaryRidingStaysBelowFullThrottleOnTheRealBike) {
  // Here the controller runs, so the speed comes from the simulated bike and the hub's values
  // reach the wheel.
  load(true);
  step(100);
  press("race");
  step(2);
  // Race gives 0.89 × 200 = 178. The wheelie's Vertical of 1 gives 1.2 × 200 = 240 further down,
  // more than in proportion, and also moves the centre of mass back by 1, which race must not do.
  EXPECT_FLOAT_EQ(rear().motorTorque, 0.89f * 200);
  EXPECT_NEAR(body().centerOfMass().z, 0, 1e-6f) << "no wheelie shift";
  release("race");
  press("Wheelie");
  step(2);
  EXPECT_FLOAT_EQ(rear().motorTorque, 1.2f * 200);
  EXPECT_NEAR(body().centerOfMass().z, -1, 1e-5f);
}

}  // namespace

/*
 * Keeps held flags from button presses and releases, and combines them with the bike's speed to
 * choose throttle, brake and reverse. The latest of race and backward wins, since pressing one
 * clears the other's flag. ControlMode also writes these flags directly when the button panel
 * comes back. The speed logic runs before the backward button is read, so a backward press takes
 * effect one frame later.
 */
#include "game/bike/keyboard_controls.h"

#include <algorithm>

#include "game/bike/bike_controller.h"

namespace game {

void keyboardControls::describe(engine::TypeBuilder<keyboardControls>& t) {
  t.property("ctrlHub", &keyboardControls::ctrlHub)
      .property("outsideControls", &keyboardControls::outsideControls)
      .property("bikecontrolScript", &keyboardControls::bikecontrolScript)
      .field("Backward", &keyboardControls::Backward)
      .field("Forward", &keyboardControls::Forward)
      .field("brake", &keyboardControls::brake)
      .field("wheelie", &keyboardControls::wheelie)
      .field("frontBrake", &keyboardControls::frontBrake);
}

void keyboardControls::onStart() {
  outsideControls = findControlHub(engine(), ctrlHub);
  engine::Object* player = engine().findWithTag("Player");
  bikecontrolScript = player ? player->getComponent<BikeController>() : nullptr;
  Backward = Forward = brake = wheelie = frontBrake = false;
  resetPressedAtStep_.reset();
}

void keyboardControls::onFrame() {
  engine::Input& in = engine().input();
  if (in.key("2")) return;  // holding 2 keeps the hub as it is
  controlHub& hub = *outsideControls;
  BikeController& bike = *bikecontrolScript;

  if (in.buttonPressed("race")) {
    Forward = true;
    Backward = false;
    engine().log().info("Forward Pressed");
  } else if (in.buttonReleased("race")) {
    Forward = false;
    engine().log().info("Forward Up");
  }
  if (in.buttonPressed("FrontBrake")) frontBrake = true;
  else if (in.buttonReleased("FrontBrake")) frontBrake = false;

  // Left wins when both are held.
  hub.Horizontal = in.buttonHeld("left") ? -1.0f : (in.buttonHeld("right") ? 1.0f : 0.0f);

  if (in.buttonPressed("Wheelie")) wheelie = true;
  else if (in.buttonReleased("Wheelie")) wheelie = false;

  const float s = bike.bikeSpeed;
  // Forward and reverse are exchanged only at a speed of exactly 0. The throttle is 0.89 both
  // ways, because the reverse flag carries the direction and not the sign. Backward pressed while
  // rolling forward therefore brakes first and backs up once the speed reads 0.
  if (s == 0) {
    if (Backward) {
      hub.reverse = true;
      hub.Vertical = 0.89f;
    } else if (Forward) {
      hub.reverse = false;
      hub.Vertical = 0.89f;
      bike.isReverseOn = false;
      brake = false;
    } else if (wheelie) {
      hub.reverse = false;
      hub.Vertical = 1;
      bike.isReverseOn = false;
    } else {
      hub.rearBrakeOn = false;
      hub.reverse = false;
    }
  }
  // With reverse engaged, Forward brakes instead of driving until the bike stands still.
  if (s > 0 && hub.reverse) {
    if (Forward) brake = true;
    if (Backward) {
      hub.Vertical = 0.89f;
    } else if (!Forward) {
      hub.Vertical = 0;
      brake = false;
    }
  }
  // Later lines override earlier ones: race alone gives 0.89, race with Wheelie gives 1, and
  // adding FrontBrake gives -1. Keep this order, or the front brake would lose to the throttle.
  if (s > 0 && !hub.reverse) {
    if (Backward) {
      hub.Vertical = -1;
      brake = true;
    }
    if (Forward) {
      brake = false;
      hub.Vertical = 0.89f;
    }
    if (!Backward && !Forward && !wheelie && !frontBrake) {
      brake = false;
      hub.Vertical = 0;
    }
    if (wheelie) hub.Vertical = 1;
    if (frontBrake) hub.Vertical = -1;
  }
  // At a standstill both brake flags drop, so that the bike can pull away in the direction chosen
  // above.
  if (brake) {
    hub.rearBrakeOn = true;
    if (s == 0) brake = hub.rearBrakeOn = false;
  } else {
    hub.rearBrakeOn = false;
  }

  const bool f = in.key("f"), v = in.key("v");
  // Each frame held moves the lean by a tenth, so full lean takes about ten frames from 0; letting
  // go of both keys returns it to 0 at once.
  if (f) hub.VerticalMassShift = std::min(hub.VerticalMassShift + 0.1f, 1.0f);
  if (v) hub.VerticalMassShift = std::max(hub.VerticalMassShift - 0.1f, -1.0f);
  if (!f && !v) hub.VerticalMassShift = 0;
  const bool e = in.key("e"), q = in.key("q");
  if (e) hub.HorizontalMassShift = std::min(hub.HorizontalMassShift + 0.1f, 1.0f);
  if (q) hub.HorizontalMassShift = std::max(hub.HorizontalMassShift - 0.1f, -1.0f);
  if (!e && !q) hub.HorizontalMassShift = 0;

  if (in.buttonPressed("ESP")) hub.ESPMode = !hub.ESPMode;

  if (in.buttonPressed("backward")) {
    Backward = true;
    Forward = false;
    engine().log().info("Backward Down");
  } else if (in.buttonReleased("backward")) {
    Backward = false;
    engine().log().info("Backward Up");
  }
  // A press of "Reset" stays on the hub until a physics step has run to see it: above 50 frames
  // a second some frames run no step, and a flag held for one frame only would often be lost.
  // A press while the game is paused is dropped, so it cannot act later.
  const uint64_t steps = engine().time().physicsStepCount();
  if (in.buttonPressed("Reset") && engine().time().timeScale() > 0) resetPressedAtStep_ = steps;
  // Pressed at step count 120, the flag stays up in each frame that still reads 120; the first
  // frame that reads 121 lowers it and empties the record.
  hub.restartBike = resetPressedAtStep_ && *resetPressedAtStep_ == steps;
  if (!hub.restartBike) resetPressedAtStep_.reset();
  hub.fullRestartBike = in.key("right shift");
}

}  // namespace game

/*
 * Turns key presses into queued virtual button events, and switches the ride between its two touch
 * layouts. The bindings are split once at start and then counted per button each frame, so that
 * several keys can share a button. A layout switch swaps the two panels, turns the keyboard state
 * machine on or off to match and zeroes the hub's axes, brake and restart flags.
 */
#include "game/bike/key_buttons.h"

#include "game/bike/control_hub.h"
#include "game/bike/keyboard_controls.h"

namespace game {

namespace {
// The virtual buttons that keyboardControls reads.
constexpr const char* kRideButtons[] = {"race", "FrontBrake", "left", "right", "Wheelie", "ESP", "backward", "Reset"};
}  // namespace

void KeyButtons::onStart() {
  parsed_.clear();
  for (const std::string& b : bindings) {
    const auto eq = b.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == b.size()) {
      engine().log().info("KeyButtons on " + object().path() + ": ignoring \"" + b + "\" (expected key=button)");
      continue;
    }
    parsed_.push_back({b.substr(0, eq), b.substr(eq + 1)});
  }
}

void KeyButtons::onFrame() {
  engine::Input& in = engine().input();
  // Queued, so that every reader sees the press in the same (next) frame whatever the order.
  for (const Binding& b : parsed_) {
    // The first key down and the last key up are what count: with w and up both held, race stands
    // at 2, and letting one go leaves 1, so no release is queued. The test above zero ignores a
    // key let go after onDisable emptied the counts.
    if (in.keyDown(b.key) && holders_[b.button]++ == 0) in.queueButton(b.button, true);
    if (in.keyUp(b.key) && holders_[b.button] > 0 && --holders_[b.button] == 0) in.queueButton(b.button, false);
  }
}

void KeyButtons::onDisable() {
  for (auto& [button, count] : holders_)
    if (count > 0) engine().input().queueButton(button, false);
  holders_.clear();
}

void ControlMode::onStart() { apply(); }

void ControlMode::onFrame() {
  if (!useSticks) return;
  engine::Input& in = engine().input();
  for (const char* b : kRideButtons)
    if (in.buttonPressed(b)) {
      UseSticks(false);
      return;
    }
}

void ControlMode::UseSticks(bool on) {
  useSticks = on;
  apply();
}

void ControlMode::apply() {
  if (buttons) buttons->setActive(!useSticks);
  if (sticks) sticks->setActive(useSticks);
  if (label) label->text = useSticks ? "BUTTONS" : "STICKS";
  engine::Ref<engine::Object> scenario;
  controlHub* hub = findControlHub(engine(), scenario);
  auto* keyboard = scenario ? scenario->getComponent<keyboardControls>() : nullptr;
  if (keyboard) {
    // While off, the component sees no release, so its flags are written afresh here: a race
    // button let go meanwhile would still read as held.
    keyboard->setEnabled(!useSticks);
    // Picks up what is held right now, so that a key that brought the buttons back counts.
    engine::Input& in = engine().input();
    keyboard->Forward = !useSticks && in.buttonHeld("race");
    keyboard->Backward = !useSticks && in.buttonHeld("backward");
    keyboard->wheelie = !useSticks && in.buttonHeld("Wheelie");
    keyboard->frontBrake = !useSticks && in.buttonHeld("FrontBrake");
    keyboard->brake = false;
  }
  if (hub) {
    hub->Vertical = hub->Horizontal = hub->VerticalMassShift = hub->HorizontalMassShift = 0;
    hub->rearBrakeOn = hub->restartBike = hub->fullRestartBike = false;
  }
}

}  // namespace game

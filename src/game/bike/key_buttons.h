#pragma once
// How the keyboard and the two touch layouts reach the input hub.
//
// KeyButtons: keys hold the ride's virtual buttons, so that the keyboard drives the bike through
// the same state machine as the on-screen buttons and a gamepad. Each binding reads "key=button";
// a button stays held while any of its keys is down.
//
// ControlMode: the ride offers two touch layouts, the button panel (virtual buttons, read by
// keyboardControls) and the two joysticks (mobileControls). keyboardControls writes the hub every
// frame, which would undo every joystick move, so it is switched off while the joysticks drive;
// any virtual button pressed (a key, a pad, an on-screen button) brings the button panel back.

#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class keyboardControls;

class KeyButtons : public engine::Component {
 public:
  std::vector<std::string> bindings = {
      "up=race",     "w=race",  "down=backward",    "s=backward",         "left=left", "a=left",
      "right=right", "d=right", "space=FrontBrake", "left shift=Wheelie", "x=ESP",     "return=Reset"};

  static void describe(engine::TypeBuilder<KeyButtons>& t) { t.field("bindings", &KeyButtons::bindings); }
  void onStart() override;
  void onFrame() override;
  void onDisable() override;

 private:
  struct Binding {
    std::string key, button;
  };
  std::vector<Binding> parsed_;
  std::map<std::string, int> holders_;  // button -> keys holding it down
};

class ControlMode : public engine::Component {
 public:
  engine::Ref<engine::Object> buttons;  // the button panel
  engine::Ref<engine::Object> sticks;   // the two joysticks and their buttons
  engine::Ref<engine::Text> label;      // the switch's caption, optional
  bool useSticks = false;

  static void describe(engine::TypeBuilder<ControlMode>& t) {
    t.field("buttons", &ControlMode::buttons)
        .field("sticks", &ControlMode::sticks)
        .field("label", &ControlMode::label)
        .field("useSticks", &ControlMode::useSticks)
        .method("UseSticks", &ControlMode::UseSticks)
        .method("Toggle", &ControlMode::Toggle);
  }
  void onStart() override;
  void onFrame() override;

  void UseSticks(bool on);
  void Toggle() { UseSticks(!useSticks); }

 private:
  void apply();
};

}  // namespace game

#pragma once
// The input model the components read: keyboard keys by name ("escape", "space", "w",
// "right shift", "2", "up" ...), pointer buttons and position, touches, named axes ("Mouse X",
// "Mouse Y", "Mouse ScrollWheel") and named virtual buttons pressed by on-screen controls.
//
// Devices and the script driver queue events between frames; they take effect when the next
// frame begins, so "pressed this frame" and "released this frame" hold for exactly one frame.
// Screen positions are pixels with the origin at the bottom left, y up.
//
// Keys come in as the physical keys pressed and are read by the names the game's actions use:
// the key map (the player's rebinding) turns a physical key into another key's name, or into
// none. Every reader of `key`, `keyDown` and `keyUp` follows it; menus, which must keep working
// whatever the ride's keys are, read the physical keys (`rawKey` ...). Game controllers report
// their buttons by SDL's names ("a", "start", "dpup" ...) beside the virtual buttons and keys
// their bindings hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended };
  int id = 0;
  Vec2 position;
  Vec2 delta;
  Phase phase = Phase::Began;
};

class Input {
 public:
  Input();

  // Keys.
  bool key(std::string_view name) const { return held(keys_, name); }
  bool keyDown(std::string_view name) const { return pressed(keys_, name); }
  bool keyUp(std::string_view name) const { return released(keys_, name); }
  // A physical key went down or up.
  void queueKey(std::string_view name, bool down);

  // Physical keys, whatever the key map makes of them.
  bool rawKey(std::string_view name) const { return held(rawKeys_, name); }
  bool rawKeyDown(std::string_view name) const { return pressed(rawKeys_, name); }
  // The physical keys that went down this frame, in the order they did.
  const std::vector<std::string>& rawKeysPressed() const { return rawPressed_; }
  // Takes this frame's press of a physical key away from the key it maps to (a menu used it):
  // readers of that key see neither the press nor, later, its release.
  void consumeKeyPress(std::string_view name);

  // Physical key -> the key name it stands for ("" for none); keys not listed stand for
  // themselves. Takes effect at the next frame; keys held then let go of what they held and
  // act again from their next press.
  void setKeyMap(std::unordered_map<std::string, std::string> physicalToKey);
  const std::unordered_map<std::string, std::string>& keyMap() const { return keyMap_; }

  // Game controller buttons by SDL's names, while any controller holds them.
  bool padButton(std::string_view name) const { return held(padButtons_, name); }
  bool padButtonDown(std::string_view name) const { return pressed(padButtons_, name); }
  const std::vector<std::string>& padButtonsPressed() const { return padPressed_; }
  void queuePadButton(std::string_view name, bool down);
  // Which controller button holds which virtual button or key; devices map their buttons
  // through these (gamepad_map.h has the defaults).
  struct PadBinding {
    std::string padButton;  // SDL's name
    std::string target;     // a virtual button, or a key when `key`
    bool key = false;
    bool operator==(const PadBinding&) const = default;
  };
  void setPadBindings(std::vector<PadBinding> bindings);
  const std::vector<PadBinding>& padBindings() const { return padBindings_; }
  // Grows with every change of the bindings, so devices know when to map their buttons again.
  uint64_t padBindingsRevision() const { return padBindingsRevision_; }

  // The window's focus and the controllers plugged in. The events count from the next frame.
  void queueFocus(bool focused);
  void queueGamepadConnected(bool connected);
  bool hasFocus() const { return focused_; }
  bool focusLostThisFrame() const { return focusLostFrame_ == frame_; }
  bool gamepadDisconnectedThisFrame() const { return padLostFrame_ == frame_; }
  int gamepadCount() const { return gamepads_; }

  // Pointer: button 0 is the primary (left mouse button, or the first touch).
  bool pointerHeld(int button = 0) const;
  bool pointerDown(int button = 0) const;
  bool pointerUp(int button = 0) const;
  Vec2 pointerPosition() const { return pointer_; }
  void queuePointerButton(int button, bool down, Vec2 position);
  void queuePointerMove(Vec2 position);
  void queueScroll(float amount);

  // The primary pointer as the game's cameras read it: the left mouse button, or, while that is
  // up, the first finger on a touch screen (the one down longest). Its movement this frame is in
  // pixels; times kPointerAxisScale it reads as the "Mouse X" and "Mouse Y" axes do.
  bool primaryHeld() const;
  bool primaryDown() const;
  Vec2 primaryPosition() const;
  Vec2 primaryDelta() const;
  static constexpr float kPointerAxisScale = 0.1f;

  // Touches seen this frame.
  const std::vector<Touch>& touches() const { return touches_; }
  void queueTouch(int id, Touch::Phase phase, Vec2 position);

  // Named axes: "Mouse X" and "Mouse Y" are this frame's pointer movement in pixels times 0.1,
  // "Mouse ScrollWheel" the wheel's turn; devices may set others (a gamepad's sticks).
  float axis(std::string_view name) const;
  void setAxis(std::string_view name, float value) { axes_[std::string(name)] = value; }

  // Virtual buttons. Queued changes take effect at the next frame; `setButtonNow` acts at once
  // (on-screen controls press buttons during the frame).
  bool buttonHeld(std::string_view name) const { return held(buttons_, name); }
  bool buttonPressed(std::string_view name) const { return pressed(buttons_, name); }
  bool buttonReleased(std::string_view name) const { return released(buttons_, name); }
  void queueButton(std::string_view name, bool down);
  void setButtonNow(std::string_view name, bool down);

  // Engine internals: apply queued events for frame `frame`.
  void beginFrameInternal(uint64_t frame);
  // Forget everything held (the window lost focus).
  void releaseAllInternal();

 private:
  struct State {
    bool held = false;
    uint64_t pressedFrame = UINT64_MAX;
    uint64_t releasedFrame = UINT64_MAX;
  };
  using StateMap = std::unordered_map<std::string, State>;
  struct Event {
    enum class Kind {
      Key,
      Button,
      PointerButton,
      PointerMove,
      Scroll,
      Touch,
      PadButton,
      Focus,
      Gamepad
    } kind = Kind::Key;
    std::string name;
    bool down = false;
    int index = 0;
    Vec2 position;
    float amount = 0;
    Touch::Phase phase = Touch::Phase::Began;
  };
  const Touch* firstTouch() const;
  bool held(const StateMap& m, std::string_view name) const;
  bool pressed(const StateMap& m, std::string_view name) const;
  bool released(const StateMap& m, std::string_view name) const;
  void apply(StateMap& m, const std::string& name, bool down);
  void physicalKey(const std::string& name, bool down);
  void holdKey(const std::string& key, bool down);
  std::string mapped(const std::string& physical) const;
  void applyKeyMap();

  uint64_t frame_ = 0;
  StateMap keys_;
  StateMap rawKeys_;
  std::vector<std::string> rawPressed_;
  // The key each held physical key holds ("" for none), and how many physical keys hold a key.
  std::unordered_map<std::string, std::string> heldAs_;
  std::unordered_map<std::string, int> holders_;
  std::unordered_map<std::string, std::string> keyMap_;
  std::optional<std::unordered_map<std::string, std::string>> pendingKeyMap_;
  StateMap padButtons_;
  std::vector<std::string> padPressed_;
  std::vector<PadBinding> padBindings_;
  uint64_t padBindingsRevision_ = 0;
  bool focused_ = true;
  uint64_t focusLostFrame_ = UINT64_MAX;
  uint64_t padLostFrame_ = UINT64_MAX;
  int gamepads_ = 0;
  StateMap buttons_;
  StateMap pointerButtons_;
  Vec2 pointer_;
  Vec2 pointerDelta_;
  float scroll_ = 0;
  std::vector<Touch> touches_;
  std::unordered_map<std::string, float> axes_;
  std::vector<Event> queue_;
};

// Every key name the keyboard gives ("a" … "z", "0" … "9", "escape", "left shift", "f1" … "f12",
// "[0]" … "[9]" ...), for checking names that come from files.
const std::vector<std::string>& keyboardKeyNames();
bool isKeyboardKeyName(std::string_view name);

}  // namespace engine

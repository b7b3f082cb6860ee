#pragma once
// The input model the components read: keyboard keys by name ("escape", "space", "w",
// "right shift", "2", "up" ...), pointer buttons and position, touches, named axes ("Mouse X",
// "Mouse Y", "Mouse ScrollWheel") and named virtual buttons pressed by on-screen controls.
//
// Devices and the script driver queue events between frames; they take effect when the next
// frame begins, so "pressed this frame" and "released this frame" hold for exactly one frame.
// Screen positions are pixels with the origin at the bottom left, y up.

#include <cstdint>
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
  // Keys.
  bool key(std::string_view name) const { return held(keys_, name); }
  bool keyDown(std::string_view name) const { return pressed(keys_, name); }
  bool keyUp(std::string_view name) const { return released(keys_, name); }
  void queueKey(std::string_view name, bool down);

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
    enum class Kind { Key, Button, PointerButton, PointerMove, Scroll, Touch } kind = Kind::Key;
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

  uint64_t frame_ = 0;
  StateMap keys_;
  StateMap buttons_;
  StateMap pointerButtons_;
  Vec2 pointer_;
  Vec2 pointerDelta_;
  float scroll_ = 0;
  std::vector<Touch> touches_;
  std::unordered_map<std::string, float> axes_;
  std::vector<Event> queue_;
};

}  // namespace engine

#pragma once
// Turns SDL's events (keyboard, mouse, touch, game controllers, window focus) into the engine's
// input model. The window loop hands every event to `handle`; the changes take effect when the
// engine begins its next frame.
//
// Positions are converted to the engine's screen pixels: origin at the bottom left, y up, in
// drawable pixels (on high-DPI screens the drawable is larger than the window SDL reports mouse
// positions in). One notch of the mouse wheel is 0.1 on "Mouse ScrollWheel", positive turning
// away from the user. Mouse events SDL makes up from touches are dropped, so a touch arrives as
// a touch only, and so are touches it makes up from the mouse. Controller bindings are the input
// model's (gamepad_map.cpp has their defaults); each controller button also reaches the model by
// its own name. Losing the focus (or being minimised, or sent to the background) and plugging
// controllers in and out reach it as events too.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/gamepad_map.h"
#include "engine/input/input.h"

namespace engine {

class SdlInput {
 public:
  static constexpr float kScrollPerNotch = 0.1f;

  explicit SdlInput(Input& input) : input_(input) {}
  // Closes the controllers it opened, unless SDL_Quit already has.
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // The window's size in SDL's window coordinates and its drawable's size in pixels. Call at
  // start and whenever the window changes size; until then 800 x 480 is assumed for both.
  void setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  // The same, read from the window (SDL_GetWindowSize and SDL_GL_GetDrawableSize).
  void syncWindowSize(SDL_Window* window);

  void handle(const SDL_Event& event);
  // Maps the controllers' buttons again when the input model's bindings changed; call once a
  // frame, before the engine's frame.
  void refreshBindings();

  // The game's name for a key ("escape", "a", "[4]", "left shift" ...), or "" for keys it does
  // not name. Letters follow the keyboard layout; the number row gives digits on any layout.
  static std::string keyName(SDL_Keycode key, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN);

  // A point in window coordinates as screen pixels (origin bottom left).
  Vec2 toScreen(float windowX, float windowY) const;
  // Controllers whose events have been seen and that are not removed.
  int gamepadCount() const { return static_cast<int>(pads_.size()); }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;  // null for one only known from its events
    PadState state;
  };
  struct Finger {
    int id = 0;
    Vec2 position;
  };

  void keyEvent(const SDL_KeyboardEvent& e, bool down);
  void fingerEvent(const SDL_TouchFingerEvent& e, Touch::Phase phase);
  void padAdded(int deviceIndex);
  void padRemoved(SDL_JoystickID id);
  Pad& padFor(SDL_JoystickID id);
  void applyPads();
  bool keyboardHolds(const std::string& name) const;
  void focusLost();
  void focusChanged(bool focused);

  static constexpr int kPointerButtons = 5;

  Input& input_;
  int windowWidth_ = 800, windowHeight_ = 480;
  int drawableWidth_ = 800, drawableHeight_ = 480;
  unsigned pointerButtonsDown_ = 0;  // bit per engine pointer button
  Vec2 lastPointer_;
  std::map<int64_t, std::string> keysDown_;  // name each held key went down under
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, Finger> fingers_;
  std::map<SDL_JoystickID, Pad> pads_;
  std::vector<std::string> padButtons_;  // virtual buttons the controllers hold
  std::vector<std::string> padKeys_;
  std::vector<std::string> padRaw_;  // controller buttons held, by name
  uint64_t bindingsRevision_ = 0;
  bool focused_ = true;
};

}  // namespace engine

#pragma once
// How a game controller drives the game: which controller buttons and axes hold which virtual
// buttons and keys, and what the named axes read. The buttons' bindings are the input model's
// (the player may change them); their defaults, the axes' bindings and the named axes live in the
// tables of gamepad_map.cpp.

#include <SDL.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/input.h"

namespace engine {

// One controller's raw state: buttons by SDL_GameControllerButton, axes by
// SDL_GameControllerAxis, sticks in -1 … 1 and triggers in 0 … 1.
struct PadState {
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
  std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
};

// What one controller asks of the input model.
struct PadOutput {
  std::vector<std::string> buttons;  // virtual buttons held
  std::vector<std::string> keys;     // keys held
  std::vector<std::pair<std::string_view, float>> axes;
};

// The buttons' bindings a game starts with: A throttle, B backward, the d-pad steers, Y and the
// right shoulder wheelie, X stability mode, Back resets, Start is the back key.
const std::vector<Input::PadBinding>& defaultPadBindings();

PadOutput mapGamepad(const PadState& pad, const std::vector<Input::PadBinding>& bindings = defaultPadBindings());

// Every virtual button and key the default tables hold or set, and the named axes.
const std::vector<std::string_view>& gamepadButtonNames();
const std::vector<std::string_view>& gamepadKeyNames();
const std::vector<std::string_view>& gamepadAxisNames();

// SDL's names of the controller buttons ("a", "b", "x", "y", "back", "guide", "start",
// "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
// "dpright", ...), by SDL_GameControllerButton.
const std::vector<std::string>& padButtonNames();
std::string padButtonName(SDL_GameControllerButton button);
// SDL_CONTROLLER_BUTTON_INVALID for a name SDL does not know.
SDL_GameControllerButton padButtonFromName(std::string_view name);

// SDL's axis value as -1 … 1.
float padAxisValue(Sint16 raw);
// Zero inside the dead zone, rising from 0 at its edge to 1 at full tilt, sign kept.
float applyDeadZone(float value, float deadZone);

}  // namespace engine

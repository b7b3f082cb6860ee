#pragma once
// How a game controller drives the game: which controller buttons and axes hold which virtual
// buttons and keys, and what the named axes read. Every binding lives in the tables of
// gamepad_map.cpp.

#include <SDL.h>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One controller's raw state: buttons by SDL_GameControllerButton, axes by
// SDL_GameControllerAxis, sticks in -1 … 1 and triggers in 0 … 1.
struct PadState {
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttons{};
  std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
};

// What one controller asks of the input model.
struct PadOutput {
  std::vector<std::string_view> buttons;  // virtual buttons held
  std::vector<std::string_view> keys;     // keys held
  std::vector<std::pair<std::string_view, float>> axes;
};

PadOutput mapGamepad(const PadState& pad);

// Every name the tables can hold or set, so a device can release them all.
const std::vector<std::string_view>& gamepadButtonNames();
const std::vector<std::string_view>& gamepadKeyNames();
const std::vector<std::string_view>& gamepadAxisNames();

// SDL's axis value as -1 … 1.
float padAxisValue(Sint16 raw);
// Zero inside the dead zone, rising from 0 at its edge to 1 at full tilt, sign kept.
float applyDeadZone(float value, float deadZone);

}  // namespace engine

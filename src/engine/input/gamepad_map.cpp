/*
 * Turns one controller's state into the names of held buttons and keys plus two named axis values.
 * mapGamepad takes button bindings from its caller, but the stick and trigger thresholds come from
 * the fixed table here, so rebinding does not change them. The default tables also feed
 * defaultPadBindings and the name lists, which are built once on first use and then shared. Button
 * names go through SDL in both directions, so bindings can be kept as text.
 */
#include "engine/input/gamepad_map.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct ButtonBinding {
  std::string_view name;
  SDL_GameControllerButton button;
};

// An axis holds the name while it is past the threshold, in the threshold's direction.
struct AxisBinding {
  std::string_view name;
  SDL_GameControllerAxis axis;
  float threshold;
};

// The defaults of the player's bindings.
constexpr ButtonBinding kVirtualButtons[] = {
    {"race", SDL_CONTROLLER_BUTTON_A},         {"backward", SDL_CONTROLLER_BUTTON_B},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"Wheelie", SDL_CONTROLLER_BUTTON_Y},      {"Wheelie", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"ESP", SDL_CONTROLLER_BUTTON_X},          {"Reset", SDL_CONTROLLER_BUTTON_BACK},
};

constexpr AxisBinding kVirtualAxisButtons[] = {
    {"race", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.5f},
    {"FrontBrake", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.5f},
    {"left", SDL_CONTROLLER_AXIS_LEFTX, -0.5f},
    {"right", SDL_CONTROLLER_AXIS_LEFTX, 0.5f},
};

constexpr ButtonBinding kKeys[] = {
    {"escape", SDL_CONTROLLER_BUTTON_START},
};

constexpr float kHorizontalDeadZone = 0.15f;

// The threshold's sign picks the direction: -0.5 is passed by -0.6, 0.5 by 0.6. A value exactly on
// the threshold does not count.
bool past(float value, float threshold) { return threshold > 0 ? value > threshold : value < threshold; }

// Keeps the order of first appearance. Two controls may hold one name, as the A button and the
// right trigger both do with "race", and it must be listed once.
template <class S>
void addOnce(std::vector<S>& names, std::string_view n) {
  if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
}

}  // namespace

PadOutput mapGamepad(const PadState& pad, const std::vector<Input::PadBinding>& bindings) {
  PadOutput out;
  for (const auto& b : bindings) {
    const SDL_GameControllerButton button = padButtonFromName(b.padButton);
    // The invalid value is negative, so it has to be ruled out before it is used as an index. A
    // binding with an unknown button name is skipped.
    if (button == SDL_CONTROLLER_BUTTON_INVALID || !pad.buttons[button]) continue;
    addOnce(b.key ? out.keys : out.buttons, b.target);
  }
  for (const auto& a : kVirtualAxisButtons)
    if (past(pad.axes[a.axis], a.threshold)) addOnce(out.buttons, a.name);
  out.axes.emplace_back("Horizontal", applyDeadZone(pad.axes[SDL_CONTROLLER_AXIS_LEFTX], kHorizontalDeadZone));
  // The triggers oppose each other: right at 0.8 and left at 0.3 read 0.5, and both fully pressed
  // cancel to 0.
  out.axes.emplace_back("Vertical",
                        pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] - pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
  return out;
}

const std::vector<Input::PadBinding>& defaultPadBindings() {
  static const std::vector<Input::PadBinding> bindings = [] {
    std::vector<Input::PadBinding> b;
    for (const auto& v : kVirtualButtons) b.push_back({padButtonName(v.button), std::string(v.name), false});
    for (const auto& k : kKeys) b.push_back({padButtonName(k.button), std::string(k.name), true});
    return b;
  }();
  return bindings;
}

const std::vector<std::string>& padButtonNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    n.reserve(SDL_CONTROLLER_BUTTON_MAX);
    // Goes through the enum in order, without gaps, so that a name's index equals its button's
    // value.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
      n.push_back(padButtonName(static_cast<SDL_GameControllerButton>(b)));
    return n;
  }();
  return names;
}

std::string padButtonName(SDL_GameControllerButton button) {
  const char* name = SDL_GameControllerGetStringForButton(button);
  return name ? name : "";
}

// SDL needs a terminated string, which a string_view does not promise, hence the copy. The empty
// name that padButtonName gives for a nameless button maps back to invalid.
SDL_GameControllerButton padButtonFromName(std::string_view name) {
  if (name.empty()) return SDL_CONTROLLER_BUTTON_INVALID;
  return SDL_GameControllerGetButtonFromString(std::string(name).c_str());
}

// The views point at string literals in the tables, so they stay valid for the whole run.
const std::vector<std::string_view>& gamepadButtonNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const auto& b : kVirtualButtons) addOnce(n, b.name);
    for (const auto& a : kVirtualAxisButtons) addOnce(n, a.name);
    return n;
  }();
  return names;
}

const std::vector<std::string_view>& gamepadKeyNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const auto& k : kKeys) addOnce(n, k.name);
    return n;
  }();
  return names;
}

const std::vector<std::string_view>& gamepadAxisNames() {
  static const std::vector<std::string_view> names{"Horizontal", "Vertical"};
  return names;
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it back.
float padAxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// Rescales what lies beyond the dead zone, so the value does not jump at its edge. With a zone of
// 0.15, 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and -0.575 gives -0.5.
float applyDeadZone(float value, float deadZone) {
  const float magnitude = std::fabs(value);
  if (magnitude <= deadZone) return 0;
  const float scaled = std::min(1.0f, (magnitude - deadZone) / (1.0f - deadZone));
  return std::copysign(scaled, value);
}

}  // namespace engine

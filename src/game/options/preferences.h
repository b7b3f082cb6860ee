#pragma once
// The player's options: the two volumes, the ride's keys and controller buttons, the pointer and
// touch controls, the chase camera and the picture. They are kept in preferences.json in the
// data directory; reading a file takes what it can and names what it could not.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/input.h"

namespace game {

enum class CameraPreset { Near, Normal, Far };
enum class TouchLayout { Buttons, Sticks };

struct Preferences {
  // The ranges a file's numbers must keep to (percentages, degrees, metres).
  static constexpr int kVolumeMin = 0, kVolumeMax = 100;
  static constexpr int kSensitivityMin = 25, kSensitivityMax = 300;
  static constexpr int kControlsSizeMin = 70, kControlsSizeMax = 130;
  static constexpr int kFieldOfViewMin = 45, kFieldOfViewMax = 90;
  static constexpr int kResolutionScaleMin = 50, kResolutionScaleMax = 100;
  static constexpr int kViewDistanceMin = 200, kViewDistanceMax = 1000;
  // Frame caps the options offer (0: none).
  static const std::vector<int>& frameRateCaps();

  int musicVolume = 100;
  int effectsVolume = 100;
  std::map<std::string, std::string> keys;  // keyboard slot -> physical key ("" none)
  std::map<std::string, std::string> pad;   // controller slot -> controller button ("" none)
  int mouseSensitivity = 100;               // share of the mouse look's own sensitivity
  bool invertMouseY = false;
  TouchLayout touchLayout = TouchLayout::Buttons;
  int controlsSize = 100;  // the on-screen controls' size, percent
  CameraPreset cameraPreset = CameraPreset::Normal;
  int fieldOfView = 58;  // the ride camera's as the scene has it
  bool fullscreen = false;
  int resolutionScale = 100;
  int viewDistance = 600;  // where the ride's fog closes, as the scene has it
  bool shadows = true;
  bool vsync = true;
  int frameRateCap = 0;

  // Every slot on its default key and button.
  Preferences();
  bool operator==(const Preferences&) const = default;

  void resetKeys();
  void resetPad();
};

// What a rebinding did to the other slots: the one that had the new key or button (empty when
// none had it) and what it has now instead (the rebound slot's old one, "" for none).
struct Rebinding {
  bool changed = false;
  std::string takenFrom;
  std::string givenBack;
};
// Puts `key` (a physical key) or `button` (a controller button) on the slot; a slot that had it
// gets the slot's old one in exchange, so no two slots share a key or button.
Rebinding bindKey(Preferences& p, std::string_view slot, std::string_view key);
Rebinding bindPad(Preferences& p, std::string_view slot, std::string_view button);

// The input model's key map for the preferences' keys: each slot's key stands for the slot's
// key name, and a default key no slot has any more stands for nothing.
std::unordered_map<std::string, std::string> keyMap(const Preferences& p);
std::vector<engine::Input::PadBinding> padBindings(const Preferences& p);

nlohmann::json toJson(const Preferences& p);
// The preferences a file holds: what it cannot read (a wrong type, an unknown entry, a number
// out of range, a key that is no key) keeps its default and is named in `problems`.
Preferences fromJson(const nlohmann::json& j, std::vector<std::string>& problems);

}  // namespace game

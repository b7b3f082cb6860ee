#pragma once
// The ride's controls the player can rebind: every keyboard key an action of the ride reads, and
// every game controller button that holds one of the ride's virtual buttons or the back key.
//
// A keyboard slot is named by the key the game's components read ("w", "left shift" ...), which
// is also the physical key it starts on; rebinding puts another physical key in its place. A
// controller slot is named by what it holds ("race", "Wheelie", "escape" ...; an action's second
// button adds " 2") and starts on the controller button of the default bindings.

#include <string>
#include <string_view>
#include <vector>

namespace game {

struct KeySlot {
  std::string id;  // the key name the game reads, and the physical key it starts on
  std::string action;
};

struct PadSlot {
  std::string id;
  std::string action;
  std::string target;  // the virtual button held, or the key when `key`
  bool key = false;
  std::string defaultButton;  // SDL's name, "" for none
};

// In the order the options screen lists them.
const std::vector<KeySlot>& keySlots();
const std::vector<PadSlot>& padSlots();
const KeySlot* findKeySlot(std::string_view id);
const PadSlot* findPadSlot(std::string_view id);

// Keys that keep their own job and cannot be bound: the back key, the window's overlays (F3, F4)
// and the fullscreen key.
bool reservedKey(std::string_view key);

// How the options screen writes a key ("W", "L SHIFT", "↑", "NUM 4") and a controller button
// ("A", "RB", "D-PAD ←", "START"); "—" for none.
std::string keyLabel(std::string_view key);
std::string padLabel(std::string_view button);

}  // namespace game

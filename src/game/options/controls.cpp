/*
 * Lists the game's keyboard and pad controls and turns key and button names into short display
 * labels. Each table is a function-local static, built on first use and constant afterwards, so
 * pointers returned by the find functions stay valid while the program runs. The label functions
 * work from the name alone and do not consult the tables.
 */
#include "game/options/controls.h"

#include <algorithm>
#include <cctype>

namespace game {

// Captions repeat, as "w" and "up" both carry "Throttle", so a row has to be told apart by its key
// name and not by its caption.
const std::vector<KeySlot>& keySlots() {
  static const std::vector<KeySlot> slots = {
      {"w", "Throttle"},
      {"up", "Throttle"},
      {"s", "Brake / reverse"},
      {"down", "Brake / reverse"},
      {"a", "Steer left"},
      {"left", "Steer left"},
      {"d", "Steer right"},
      {"right", "Steer right"},
      {"space", "Front brake"},
      {"left shift", "Wheelie"},
      {"x", "Stability mode"},
      {"return", "Back on the wheels"},
      {"right shift", "With it: back to the start"},
      {"f", "Lean forward"},
      {"v", "Lean back"},
      {"e", "Lean right"},
      {"q", "Lean left"},
      {"2", "Hold the controls"},
      {"r", "Restart the engine"},
  };
  return slots;
}

// "Wheelie" and "Wheelie 2" differ in their first text and their button, "y" against
// "rightshoulder", which gives one action two buttons. First texts must stay unique, since a
// lookup by id stops at its first match.
const std::vector<PadSlot>& padSlots() {
  static const std::vector<PadSlot> slots = {
      {"race", "Throttle", "race", false, "a"},
      {"backward", "Brake / reverse", "backward", false, "b"},
      {"left", "Steer left", "left", false, "dpleft"},
      {"right", "Steer right", "right", false, "dpright"},
      {"FrontBrake", "Front brake", "FrontBrake", false, ""},
      {"Wheelie", "Wheelie", "Wheelie", false, "y"},
      {"Wheelie 2", "Wheelie", "Wheelie", false, "rightshoulder"},
      {"ESP", "Stability mode", "ESP", false, "x"},
      {"Reset", "Back on the wheels", "Reset", false, "back"},
      {"escape", "Back key", "escape", true, "start"},
  };
  return slots;
}

// Ids are compared exactly, so "W" finds nothing and gives null.
const KeySlot* findKeySlot(std::string_view id) {
  // The loop variable must be a reference: the address of a copy would dangle after the return.
  for (const KeySlot& s : keySlots())
    if (s.id == id) return &s;
  return nullptr;
}

const PadSlot* findPadSlot(std::string_view id) {
  for (const PadSlot& s : padSlots())
    if (s.id == id) return &s;
  return nullptr;
}

// Expects lower-case names; "F3" would not match.
bool reservedKey(std::string_view key) { return key == "escape" || key == "f3" || key == "f4" || key == "f11"; }

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

// Special names are handled before the general upper-casing at the end, which would otherwise turn
// "up" into "UP" instead of an arrow. An empty name shows as a dash.
std::string keyLabel(std::string_view key) {
  if (key.empty()) return "\u2014";
  if (key == "up") return "\u2191";
  if (key == "down") return "\u2193";
  if (key == "left") return "\u2190";
  if (key == "right") return "\u2192";
  if (key == "left shift") return "L SHIFT";
  if (key == "right shift") return "R SHIFT";
  if (key == "left ctrl") return "L CTRL";
  if (key == "right ctrl") return "R CTRL";
  if (key == "left alt") return "L ALT";
  if (key == "right alt") return "R ALT";
  // "[5]" becomes "NUM 5". The length test keeps the plain "[" and "]" keys out of this case and
  // makes key[1] valid.
  if (key.size() == 3 && key.front() == '[' && key.back() == ']') return "NUM " + std::string(1, key[1]);
  return upper(key);
}

// Names without a case of their own are upper-cased, so "a" gives "A" and "back" gives "BACK".
std::string padLabel(std::string_view button) {
  if (button.empty()) return "\u2014";
  if (button == "leftshoulder") return "LB";
  if (button == "rightshoulder") return "RB";
  if (button == "leftstick") return "L STICK";
  if (button == "rightstick") return "R STICK";
  if (button == "dpup") return "D-PAD \u2191";
  if (button == "dpdown") return "D-PAD \u2193";
  if (button == "dpleft") return "D-PAD \u2190";
  if (button == "dpright") return "D-PAD \u2192";
  return upper(button);
}

}  // namespace game

/*
 * Converts the player's preferences to and from JSON and into the tables the input model takes,
 * and keeps the bindings consistent. fromJson starts from a fully defaulted object and lets one
 * Group per section overwrite the entries that pass their checks, while the others are collected
 * as problems. A Group remembers the names it was asked for, so its unknownEntries() must run
 * after the section's last read. Rebinding swaps values between slots, and keyMap and padBindings
 * turn the slot tables into what the input reads.
 */
#include "game/options/preferences.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/input/gamepad_map.h"
#include "game/options/controls.h"

namespace game {

namespace {

using nlohmann::json;

constexpr int kFormatVersion = 1;

// Pairs an enum value with the word the file uses for it. A new enum value needs a row of its own,
// since nameOf() falls back to the first row's word.
struct Named {
  int value;
  const char* text;
};
constexpr Named kPresets[] = {{static_cast<int>(CameraPreset::Near), "near"},
                              {static_cast<int>(CameraPreset::Normal), "normal"},
                              {static_cast<int>(CameraPreset::Far), "far"}};
constexpr Named kLayouts[] = {{static_cast<int>(TouchLayout::Buttons), "buttons"},
                              {static_cast<int>(TouchLayout::Sticks), "sticks"}};

template <size_t N>
const char* nameOf(const Named (&names)[N], int value) {
  for (const auto& n : names)
    if (n.value == value) return n.text;
  return names[0].text;
}

bool validPadButton(std::string_view b) {
  const auto& names = engine::padButtonNames();
  return std::find(names.begin(), names.end(), b) != names.end();
}

// Keeps a problem message short whatever the file holds: a dump longer than 40 bytes becomes its
// first 37 and three dots.
std::string shown(const json& v) {
  std::string s = v.dump();
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

// Reads one group of the file, noting each entry it cannot take.
class Group {
 public:
  // A missing section is no problem, and one of the wrong type is reported once. Either way group_
  // stays null, the readers find nothing and the defaults remain.
  Group(const json& root, const char* name, std::vector<std::string>& problems) : name_(name), problems_(problems) {
    auto it = root.find(name);
    if (it == root.end()) return;
    if (!it->is_object()) {
      problem(std::string("\"") + name + "\" is not an object");
      return;
    }
    group_ = &*it;
  }

  // The name is noted even when the entry or the whole section is absent; unknownEntries() reports
  // whatever was never asked for here.
  const json* find(const char* key) {
    known_.insert(key);
    if (!group_) return nullptr;
    auto it = group_->find(key);
    return it == group_->end() ? nullptr : &*it;
  }

  // Either notation of a whole number will do: 80 and 80.0 both read as 80, while 80.5 is refused.
  // On each failure `out` keeps the value it came with, which is how a default survives.
  void integer(const char* key, int& out, int lo, int hi) {
    const json* v = find(key);
    if (!v) return;
    // is_number() has to come first, as get<double>() throws on a text.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() != std::floor(v->get<double>())) {
      problem(where(key) + " is not a whole number: " + shown(*v));
      return;
    }
    const double d = v->get<double>();
    // Compared as a double before the cast, because converting a number such as 1e12 to int is
    // undefined.
    if (d < lo || d > hi) {
      problem(where(key) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + "): " + shown(*v));
      return;
    }
    out = static_cast<int>(d);
  }

  void flag(const char* key, bool& out) {
    const json* v = find(key);
    if (!v) return;
    if (!v->is_boolean()) {
      problem(where(key) + " is not true or false: " + shown(*v));
      return;
    }
    out = v->get<bool>();
  }

  template <class E, size_t N>
  void choice(const char* key, E& out, const Named (&names)[N]) {
    // The match is exact, so "Near" is not "near". A value that is not a text falls through to the
    // same message, which lists the allowed words.
    const json* v = find(key);
    if (!v) return;
    if (v->is_string())
      for (const auto& n : names)
        if (v->get<std::string>() == n.text) {
          out = static_cast<E>(n.value);
          return;
        }
    std::string allowed;
    for (const auto& n : names) allowed += std::string(allowed.empty() ? "" : ", ") + n.text;
    problem(where(key) + " is none of " + allowed + ": " + shown(*v));
  }

  // Entries of the group no reader asked for.
  void unknownEntries() {
    if (!group_) return;
    for (auto it = group_->begin(); it != group_->end(); ++it)
      if (!known_.count(it.key())) problem("unknown entry " + where(it.key().c_str()));
  }

  std::string where(const char* key) const { return std::string("\"") + name_ + "." + key + "\""; }
  void problem(std::string p) { problems_.push_back(std::move(p)); }
  const json* object() const { return group_; }

 private:
  // The Group only points at its name, the caller's JSON and the problem list, so it must not
  // outlive them.
  const char* name_;
  std::vector<std::string>& problems_;
  const json* group_ = nullptr;
  std::set<std::string> known_;
};

// A group of slots: slot -> key or button. Slots the file leaves out, or gives what another
// slot already has, get their default when it is still free.
template <class Slots, class Valid>
void readSlots(Group& g, const Slots& slots, std::map<std::string, std::string>& out, Valid valid, const char* what) {
  std::map<std::string, std::string> read;
  std::set<std::string> used;
  for (const auto& slot : slots) {
    const json* v = g.find(slot.id.c_str());
    if (!v) continue;
    if (!v->is_string()) {
      g.problem(g.where(slot.id.c_str()) + " is not a text: " + shown(*v));
      continue;
    }
    const std::string name = v->get<std::string>();
    // An empty text is a valid entry meaning the slot is unbound. It skips the name and duplicate
    // checks, and since it lands in `read`, the default does not come back.
    if (!name.empty() && !valid(name)) {
      g.problem(g.where(slot.id.c_str()) + " is no " + what + ": " + shown(*v));
      continue;
    }
    // Of two slots given the same name, the first in the table's order keeps it, whatever the
    // order in the file. The later one is treated as left out.
    if (!name.empty() && !used.insert(name).second) {
      g.problem(g.where(slot.id.c_str()) + ": " + shown(*v) + " is bound twice");
      continue;
    }
    read[slot.id] = name;
  }
  g.unknownEntries();
  for (const auto& [id, name] : read) out[id] = name;
  // `out` arrives holding the defaults. If the file gives only "left shift" for the "w" slot, the
  // "left shift" slot finds its default taken and ends up unbound. A default that is kept counts
  // as used too, so a later slot cannot share it.
  for (auto& [id, name] : out) {
    if (read.count(id)) continue;
    // The default, unless the file gave it to another slot.
    if (!name.empty() && used.count(name)) name.clear();
    if (!name.empty()) used.insert(name);
  }
}

// Puts `value` on `slot` of `slots`; whoever had it gets the slot's old value.
Rebinding bind(std::map<std::string, std::string>& slots, std::string_view slot, std::string_view value) {
  Rebinding r;
  auto it = slots.find(std::string(slot));
  // An unknown slot, or one that already has the value, leaves everything as it was and `changed`
  // false.
  if (it == slots.end() || it->second == value) return r;
  // Copied because the slot is overwritten below. Putting "left shift" on the "w" slot hands "w"
  // to the slot that had left shift; had the "w" slot been empty, the other one would become
  // empty.
  const std::string old = it->second;
  // An empty value only unbinds the slot: other unbound slots must not count as having it.
  for (auto& [id, v] : slots)
    if (id != it->first && !value.empty() && v == value) {
      v = old;
      r.takenFrom = id;
      r.givenBack = old;
    }
  it->second = value;
  r.changed = true;
  return r;
}

}  // namespace

// An entry's index is its option number in the options screen's drop-down, so the order counts as
// well as the values. The message in fromJson spells the list out and has to follow a change here.
const std::vector<int>& Preferences::frameRateCaps() {
  static const std::vector<int> caps = {0, 30, 60, 120, 144};
  return caps;
}

// Every slot needs an entry from the start: bind() ignores a slot the map lacks, and readSlots()
// gives defaults only to entries already there.
Preferences::Preferences() {
  resetKeys();
  resetPad();
}

void Preferences::resetKeys() {
  keys.clear();
  for (const KeySlot& s : keySlots()) keys[s.id] = s.id;
}

void Preferences::resetPad() {
  pad.clear();
  for (const PadSlot& s : padSlots()) pad[s.id] = s.defaultButton;
}

Rebinding bindKey(Preferences& p, std::string_view slot, std::string_view key) { return bind(p.keys, slot, key); }
Rebinding bindPad(Preferences& p, std::string_view slot, std::string_view button) { return bind(p.pad, slot, button); }

// Turns slot -> physical key round into physical key -> slot. The blanks must go in first so that
// real bindings overwrite them. With the "w" slot moved to "t" and no slot on "w", "t" maps to "w"
// and "w" maps to nothing, so the old key stops working.
std::unordered_map<std::string, std::string> keyMap(const Preferences& p) {
  std::unordered_map<std::string, std::string> map;
  for (const KeySlot& s : keySlots()) map[s.id] = "";  // a default key no slot has stands for nothing
  for (const auto& [slot, key] : p.keys)
    if (!key.empty()) map[key] = slot;
  return map;
}

// Follows the order of the slot table rather than the map's, and leaves out unbound slots.
std::vector<engine::Input::PadBinding> padBindings(const Preferences& p) {
  std::vector<engine::Input::PadBinding> out;
  for (const PadSlot& s : padSlots()) {
    auto it = p.pad.find(s.id);
    if (it != p.pad.end() && !it->second.empty()) out.push_back({it->second, s.target, s.key});
  }
  return out;
}

// The group and entry names are repeated in fromJson; one renamed here alone would be reported
// there as unknown and its value lost.
json toJson(const Preferences& p) {
  json keys = json::object(), pad = json::object();
  for (const auto& [slot, key] : p.keys) keys[slot] = key;
  for (const auto& [slot, button] : p.pad) pad[slot] = button;
  return {
      {"version", kFormatVersion},
      {"audio", {{"music", p.musicVolume}, {"effects", p.effectsVolume}}},
      {"keys", keys},
      {"gamepad", pad},
      {"pointer",
       {{"mouseSensitivity", p.mouseSensitivity},
        {"invertMouseY", p.invertMouseY},
        {"touchLayout", nameOf(kLayouts, static_cast<int>(p.touchLayout))},
        {"controlsSize", p.controlsSize}}},
      {"camera", {{"distance", nameOf(kPresets, static_cast<int>(p.cameraPreset))}, {"fieldOfView", p.fieldOfView}}},
      {"graphics",
       {{"fullscreen", p.fullscreen},
        {"resolutionScale", p.resolutionScale},
        {"viewDistance", p.viewDistance},
        {"shadows", p.shadows},
        {"vsync", p.vsync},
        {"frameRateCap", p.frameRateCap}}}};
}

Preferences fromJson(const json& j, std::vector<std::string>& problems) {
  Preferences p;
  if (!j.is_object()) {
    problems.push_back("the file does not hold a JSON object");
    return p;
  }
  // Checked here because a Group looks only inside its own section. A new section needs its name
  // in this set as well.
  static const std::set<std::string> kGroups = {"version", "audio", "keys", "gamepad", "pointer", "camera", "graphics"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!kGroups.count(it.key())) problems.push_back("unknown entry \"" + it.key() + "\"");
  // A file without a version passes. Another version is reported, but the rest is still read.
  if (auto v = j.find("version"); v != j.end() && !(v->is_number_integer() && *v == kFormatVersion))
    problems.push_back("\"version\" is not " + std::to_string(kFormatVersion) + ": " + shown(*v));

  Group audio(j, "audio", problems);
  audio.integer("music", p.musicVolume, Preferences::kVolumeMin, Preferences::kVolumeMax);
  audio.integer("effects", p.effectsVolume, Preferences::kVolumeMin, Preferences::kVolumeMax);
  audio.unknownEntries();

  Group keys(j, "keys", problems);
  // readSlots() reports the unknown entries itself, so the two slot groups need no call of their
  // own.
  readSlots(
      keys, keySlots(), p.keys, [](const std::string& k) { return engine::isKeyboardKeyName(k) && !reservedKey(k); },
      "key the game can bind");
  Group pad(j, "gamepad", problems);
  readSlots(pad, padSlots(), p.pad, validPadButton, "controller button");

  Group pointer(j, "pointer", problems);
  pointer.integer("mouseSensitivity", p.mouseSensitivity, Preferences::kSensitivityMin, Preferences::kSensitivityMax);
  pointer.flag("invertMouseY", p.invertMouseY);
  pointer.choice("touchLayout", p.touchLayout, kLayouts);
  pointer.integer("controlsSize", p.controlsSize, Preferences::kControlsSizeMin, Preferences::kControlsSizeMax);
  pointer.unknownEntries();

  Group camera(j, "camera", problems);
  camera.choice("distance", p.cameraPreset, kPresets);
  camera.integer("fieldOfView", p.fieldOfView, Preferences::kFieldOfViewMin, Preferences::kFieldOfViewMax);
  camera.unknownEntries();

  Group graphics(j, "graphics", problems);
  graphics.flag("fullscreen", p.fullscreen);
  graphics.integer("resolutionScale", p.resolutionScale, Preferences::kResolutionScaleMin,
                   Preferences::kResolutionScaleMax);
  graphics.integer("viewDistance", p.viewDistance, Preferences::kViewDistanceMin, Preferences::kViewDistanceMax);
  graphics.flag("shadows", p.shadows);
  graphics.flag("vsync", p.vsync);
  // Read into a copy because the range alone is not enough: 75 lies between 0 and 1000 but is not
  // on the list, so it is reported and the default cap stays.
  int cap = p.frameRateCap;
  graphics.integer("frameRateCap", cap, 0, 1000);
  const auto& caps = Preferences::frameRateCaps();
  if (std::find(caps.begin(), caps.end(), cap) != caps.end()) p.frameRateCap = cap;
  else problems.push_back(graphics.where("frameRateCap") + " is none of 0, 30, 60, 120, 144: " + std::to_string(cap));
  graphics.unknownEntries();
  return p;
}

}  // namespace game

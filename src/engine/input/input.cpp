/*
 * Collects input events in a queue and replays them in order when beginFrameInternal starts a
 * frame. Each named key or button keeps a held flag and the frame numbers of its last press and
 * release; a query for "this frame" compares those with frame_, so nothing has to be reset between
 * frames. Physical keys are recorded first and then passed through the key map to the keys the
 * game reads, with a count of holders for each key. Pointer, scroll and touch movement is summed
 * up over the replayed events.
 */
#include "engine/input/input.h"

#include <algorithm>

#include "engine/input/gamepad_map.h"

namespace engine {

Input::Input() : padBindings_(defaultPadBindings()) {}

bool Input::held(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.held;
}
// A name that was never used has no entry and reads as not pressed; looking it up does not create
// one.
bool Input::pressed(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.pressedFrame == frame_;
}
bool Input::released(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.releasedFrame == frame_;
}

// Only a change is stamped, so a repeated down event is no new press. A down and an up in one
// frame leave both stamps on that frame, so a quick tap is still seen though held is already
// false.
void Input::apply(StateMap& m, const std::string& name, bool down) {
  State& s = m[name];
  if (down && !s.held) s.pressedFrame = frame_;
  if (!down && s.held) s.releasedFrame = frame_;
  s.held = down;
}

namespace {
// Event is private to Input, so these free helpers take it as a template parameter instead of
// naming it.
template <class Ev>
Ev makeEvent(typename Ev::Kind kind) {
  Ev e;
  e.kind = kind;
  return e;
}
// A key, button or flag event: a name (empty for the window's focus and the controller's plug)
// and whether it went down.
template <class Ev>
Ev flagEvent(typename Ev::Kind kind, std::string_view name, bool down) {
  Ev e = makeEvent<Ev>(kind);
  e.name = name;
  e.down = down;
  return e;
}
}  // namespace

void Input::queueKey(std::string_view name, bool down) {
  queue_.push_back(flagEvent<Event>(Event::Kind::Key, name, down));
}
void Input::queuePadButton(std::string_view name, bool down) {
  queue_.push_back(flagEvent<Event>(Event::Kind::PadButton, name, down));
}
void Input::queueFocus(bool focused) { queue_.push_back(flagEvent<Event>(Event::Kind::Focus, {}, focused)); }
void Input::queueGamepadConnected(bool connected) {
  queue_.push_back(flagEvent<Event>(Event::Kind::Gamepad, {}, connected));
}
void Input::queueButton(std::string_view name, bool down) {
  queue_.push_back(flagEvent<Event>(Event::Kind::Button, name, down));
}
// Stamped with the current frame, so readers that run later in this frame see the press.
void Input::setButtonNow(std::string_view name, bool down) { apply(buttons_, std::string(name), down); }

void Input::queuePointerButton(int button, bool down, Vec2 position) {
  auto e = makeEvent<Event>(Event::Kind::PointerButton);
  e.down = down;
  e.index = button;
  e.position = position;
  queue_.push_back(std::move(e));
}
void Input::queuePointerMove(Vec2 position) {
  auto e = makeEvent<Event>(Event::Kind::PointerMove);
  e.position = position;
  queue_.push_back(std::move(e));
}
void Input::queueScroll(float amount) {
  auto e = makeEvent<Event>(Event::Kind::Scroll);
  e.amount = amount;
  queue_.push_back(std::move(e));
}
void Input::queueTouch(int id, Touch::Phase phase, Vec2 position) {
  auto e = makeEvent<Event>(Event::Kind::Touch);
  e.index = id;
  e.phase = phase;
  e.position = position;
  queue_.push_back(std::move(e));
}

bool Input::pointerHeld(int button) const { return held(pointerButtons_, std::to_string(button)); }
bool Input::pointerDown(int button) const { return pressed(pointerButtons_, std::to_string(button)); }
bool Input::pointerUp(int button) const { return released(pointerButtons_, std::to_string(button)); }

// New touches are appended and erasing keeps the order, so the first one not ended has been down
// longest.
const Touch* Input::firstTouch() const {
  for (const Touch& t : touches_)
    if (t.phase != Touch::Phase::Ended) return &t;
  return nullptr;
}

bool Input::primaryHeld() const { return pointerHeld(0) || firstTouch() != nullptr; }
// While the left button is held, the mouse alone answers. A second finger landing beside a resting
// first one is not a new press.
bool Input::primaryDown() const {
  if (pointerHeld(0)) return pointerDown(0);
  const Touch* t = firstTouch();
  return t && t->phase == Touch::Phase::Began;
}
Vec2 Input::primaryPosition() const {
  const Touch* t = pointerHeld(0) ? nullptr : firstTouch();
  return t ? t->position : pointer_;
}
Vec2 Input::primaryDelta() const {
  const Touch* t = pointerHeld(0) ? nullptr : firstTouch();
  return t ? t->delta : pointerDelta_;
}

// The three mouse names are answered first, so setAxis cannot override them. An axis nobody has
// set reads 0.
float Input::axis(std::string_view name) const {
  if (name == "Mouse X") return pointerDelta_.x * kPointerAxisScale;
  if (name == "Mouse Y") return pointerDelta_.y * kPointerAxisScale;
  if (name == "Mouse ScrollWheel") return scroll_;
  auto it = axes_.find(std::string(name));
  return it == axes_.end() ? 0.0f : it->second;
}

std::string Input::mapped(const std::string& physical) const {
  auto it = keyMap_.find(physical);
  return it == keyMap_.end() ? physical : it->second;
}

// Several physical keys may hold one key. If "w" and "up" both stand for "up", only the first
// press and the last release reach keys_; the n > 0 test keeps an unmatched release from making
// the count negative.
void Input::holdKey(const std::string& key, bool down) {
  if (key.empty()) return;
  int& n = holders_[key];
  if (down && n++ == 0) apply(keys_, key, true);
  if (!down && n > 0 && --n == 0) apply(keys_, key, false);
}

// heldAs_ remembers what the key held when it was pressed, so its release lets go of that same key
// even if the map has changed since. An entry, even an empty one, also blocks repeated down events
// until the release.
void Input::physicalKey(const std::string& name, bool down) {
  const bool was = held(rawKeys_, name);
  apply(rawKeys_, name, down);
  if (down && !was) rawPressed_.push_back(name);
  auto it = heldAs_.find(name);
  if (down && it == heldAs_.end()) {
    const std::string key = mapped(name);
    heldAs_[name] = key;
    holdKey(key, true);
  } else if (!down && it != heldAs_.end()) {
    // Copied because erasing the entry destroys the string.
    const std::string key = it->second;
    heldAs_.erase(it);
    holdKey(key, false);
  }
}

// Works only in the frame of the physical press. Emptying the heldAs_ entry, rather than erasing
// it, makes the later release do nothing and keeps repeats from pressing again.
void Input::consumeKeyPress(std::string_view name) {
  auto it = heldAs_.find(std::string(name));
  if (it == heldAs_.end() || it->second.empty() || !pressed(rawKeys_, name)) return;
  const std::string key = it->second;
  it->second.clear();
  int& n = holders_[key];
  if (n > 0) --n;
  // The key's press this frame is undone; another physical key still holding it keeps it held.
  State& s = keys_[key];
  // Written directly instead of through apply, which would stamp a release that readers must not
  // see.
  if (n == 0) {
    s.held = false;
    if (s.pressedFrame == frame_) s.pressedFrame = UINT64_MAX;
  }
}

// Entries that map a key to itself are dropped, since mapped falls back to the key's own name. A
// second call before the next frame replaces the first.
void Input::setKeyMap(std::unordered_map<std::string, std::string> physicalToKey) {
  for (auto it = physicalToKey.begin(); it != physicalToKey.end();) {
    if (it->first == it->second) it = physicalToKey.erase(it);
    else ++it;
  }
  pendingKeyMap_ = std::move(physicalToKey);
}

// Runs after frame_ is set, so these releases count for the new frame. If "w" held "up" and now
// means "space", "up" is released and "w" holds nothing until pressed again; keys whose meaning is
// unchanged stay held.
void Input::applyKeyMap() {
  if (!pendingKeyMap_) return;
  keyMap_ = std::move(*pendingKeyMap_);
  pendingKeyMap_.reset();
  // Held keys let go of what they held under the old map and hold nothing until released.
  for (auto& [physical, key] : heldAs_) {
    if (key.empty() || mapped(physical) == key) continue;
    holdKey(key, false);
    key.clear();
  }
}

void Input::setPadBindings(std::vector<PadBinding> bindings) {
  // Setting equal bindings must not raise the revision, or devices would map their buttons again
  // for nothing. The order of the list counts as a difference.
  if (bindings == padBindings_) return;
  padBindings_ = std::move(bindings);
  ++padBindingsRevision_;
}

void Input::beginFrameInternal(uint64_t frame) {
  // Comes first because every stamp below uses it. The number must differ from the last frame's,
  // or old presses would still read as new.
  frame_ = frame;
  rawPressed_.clear();
  padPressed_.clear();
  applyKeyMap();
  pointerDelta_ = {};
  scroll_ = 0;
  // Touches that ended last frame are gone; the others rest unless an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
  for (Touch& t : touches_) {
    t.phase = Touch::Phase::Stationary;
    t.delta = {};
  }
  // The pointer's movement is the net distance over the frame: x going from 10 to 15 and back to
  // 12 gives 2.
  Vec2 start = pointer_;
  for (Event& e : queue_) {
    switch (e.kind) {
      case Event::Kind::Key:
        physicalKey(e.name, e.down);
        break;
      case Event::Kind::PadButton:
        // Tested before apply, which sets the held flag and would hide the press.
        if (e.down && !held(padButtons_, e.name)) padPressed_.push_back(e.name);
        apply(padButtons_, e.name, e.down);
        break;
      case Event::Kind::Focus:
        // Only the change from focused to unfocused is stamped, not a repeated loss.
        if (!e.down && focused_) focusLostFrame_ = frame_;
        focused_ = e.down;
        break;
      case Event::Kind::Gamepad:
        if (e.down) {
          ++gamepads_;
        } else if (gamepads_ > 0) {
          --gamepads_;
          padLostFrame_ = frame_;
        }
        break;
      case Event::Kind::Button:
        apply(buttons_, e.name, e.down);
        break;
      case Event::Kind::PointerButton:
        pointer_ = e.position;
        apply(pointerButtons_, std::to_string(e.index), e.down);
        break;
      case Event::Kind::PointerMove:
        pointer_ = e.position;
        break;
      case Event::Kind::Scroll:
        scroll_ += e.amount;
        break;
      case Event::Kind::Touch: {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.index; });
        if (it == touches_.end()) {
          touches_.push_back(Touch{e.index, e.position, {}, Touch::Phase::Began});
        } else {
          // The step must be added before the position is overwritten; several moves in one frame
          // add up. A touch that began this frame stays Began when it moves, so its start is not
          // missed, while an end replaces either phase.
          it->delta += e.position - it->position;
          it->position = e.position;
          if (e.phase == Touch::Phase::Ended) it->phase = Touch::Phase::Ended;
          else if (it->phase != Touch::Phase::Began) it->phase = Touch::Phase::Moved;
        }
        break;
      }
    }
  }
  pointerDelta_ = pointer_ - start;
  queue_.clear();
}

// Queues releases instead of clearing the state, so readers see them as releases in the next
// frame. Mapped keys need no loop of their own, because releasing the physical keys lets go of
// them.
void Input::releaseAllInternal() {
  for (auto& [name, s] : rawKeys_)
    if (s.held) queueKey(name, false);
  for (auto& [name, s] : padButtons_)
    if (s.held) queuePadButton(name, false);
  for (auto& [name, s] : buttons_)
    if (s.held) queueButton(name, false);
  for (auto& [name, s] : pointerButtons_)
    if (s.held) queuePointerButton(std::stoi(name), false, pointer_);
}

const std::vector<std::string>& keyboardKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        "escape",    "space",      "return",    "enter",     "tab",  "backspace", "delete", "insert",     "home",
        "end",       "page up",    "page down", "up",        "down", "left",      "right",  "left shift", "right shift",
        "left ctrl", "right ctrl", "left alt",  "right alt", "[+]",  "[-]",       "[*]",    "[/]",        "[.]"};
    for (char c = 'a'; c <= 'z'; ++c) n.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
    for (int k = 0; k <= 9; ++k) n.push_back("[" + std::to_string(k) + "]");
    for (int f = 1; f <= 12; ++f) n.push_back("f" + std::to_string(f));
    return n;
  }();
  return names;
}

// The match is exact, including case: "f5" is known, "F5" and the empty name are not.
bool isKeyboardKeyName(std::string_view name) {
  const auto& n = keyboardKeyNames();
  return std::find(n.begin(), n.end(), name) != n.end();
}

}  // namespace engine

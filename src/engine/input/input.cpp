#include "engine/input/input.h"

#include <algorithm>

namespace engine {

bool Input::held(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.held;
}
bool Input::pressed(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.pressedFrame == frame_;
}
bool Input::released(const StateMap& m, std::string_view name) const {
  auto it = m.find(std::string(name));
  return it != m.end() && it->second.releasedFrame == frame_;
}

void Input::apply(StateMap& m, const std::string& name, bool down) {
  State& s = m[name];
  if (down && !s.held) s.pressedFrame = frame_;
  if (!down && s.held) s.releasedFrame = frame_;
  s.held = down;
}

namespace {
template <class Ev>
Ev makeEvent(typename Ev::Kind kind) {
  Ev e;
  e.kind = kind;
  return e;
}
}  // namespace

void Input::queueKey(std::string_view name, bool down) {
  auto e = makeEvent<Event>(Event::Kind::Key);
  e.name = name;
  e.down = down;
  queue_.push_back(std::move(e));
}
void Input::queueButton(std::string_view name, bool down) {
  auto e = makeEvent<Event>(Event::Kind::Button);
  e.name = name;
  e.down = down;
  queue_.push_back(std::move(e));
}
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

const Touch* Input::firstTouch() const {
  for (const Touch& t : touches_)
    if (t.phase != Touch::Phase::Ended) return &t;
  return nullptr;
}

bool Input::primaryHeld() const { return pointerHeld(0) || firstTouch() != nullptr; }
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

float Input::axis(std::string_view name) const {
  if (name == "Mouse X") return pointerDelta_.x * kPointerAxisScale;
  if (name == "Mouse Y") return pointerDelta_.y * kPointerAxisScale;
  if (name == "Mouse ScrollWheel") return scroll_;
  auto it = axes_.find(std::string(name));
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::beginFrameInternal(uint64_t frame) {
  frame_ = frame;
  pointerDelta_ = {};
  scroll_ = 0;
  // Touches that ended last frame are gone; the others rest unless an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
  for (Touch& t : touches_) {
    t.phase = Touch::Phase::Stationary;
    t.delta = {};
  }
  Vec2 start = pointer_;
  for (Event& e : queue_) {
    switch (e.kind) {
      case Event::Kind::Key:
        apply(keys_, e.name, e.down);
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

void Input::releaseAllInternal() {
  for (auto& [name, s] : keys_)
    if (s.held) queueKey(name, false);
  for (auto& [name, s] : buttons_)
    if (s.held) queueButton(name, false);
  for (auto& [name, s] : pointerButtons_)
    if (s.held) queuePointerButton(std::stoi(name), false, pointer_);
}

}  // namespace engine

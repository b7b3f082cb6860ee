/*
 * Feeds an Input with what SDL reports. handle sorts each event onto a keyboard, pointer, wheel,
 * finger, focus or controller path, and the paths keep records of what is held so that a later
 * release can be matched to its press. The keyboard and the controllers can hold the same key
 * name, so each side checks the other before queueing a press or release. Controller input is
 * recomputed as a whole: an event changes one pad's state, then applyPads merges the pads and
 * queues only what differs from the previous merge. Losing the focus releases what the records
 * hold and empties them.
 */
#include "engine/input/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace engine {

namespace {

// SDL's button numbers to the engine's: left, right, middle, then the side buttons.
int pointerButton(Uint8 sdlButton) {
  // The result is also a bit position in pointerButtonsDown_. -1 must be filtered out before it is
  // used as a shift, which handle does.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      return -1;
  }
}

template <class S>
bool contains(const std::vector<S>& names, std::string_view n) {
  return std::find(names.begin(), names.end(), n) != names.end();
}

// What is in `now` and not in `before`, and the other way round.
void diff(const std::vector<std::string>& before, const std::vector<std::string>& now,
          const std::function<void(const std::string&, bool)>& changed) {
  // Presses are reported before releases: going from {A} to {B} calls changed(B, true), then
  // changed(A, false). A name in both lists causes no call.
  for (const std::string& n : now)
    if (!contains(before, n)) changed(n, true);
  for (const std::string& n : before)
    if (!contains(now, n)) changed(n, false);
}

}  // namespace

SdlInput::~SdlInput() {
  // After SDL_Quit the controllers are already closed and their handles freed.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  // Entries created by padFor hold no controller, as only padAdded opens one.
  for (auto& [id, pad] : pads_)
    if (pad.controller) SDL_GameControllerClose(pad.controller);
}

void SdlInput::setWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  // A size with a zero or negative part is dropped whole and the last good one stays, so toScreen
  // never divides by zero.
  if (windowWidth <= 0 || windowHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  drawableWidth_ = drawableWidth;
  drawableHeight_ = drawableHeight;
}

void SdlInput::syncWindowSize(SDL_Window* window) {
  if (!window) return;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  // Without a GL context SDL reports no drawable; the window size is then the pixel size.
  if (dw <= 0 || dh <= 0) {
    dw = w;
    dh = h;
  }
  setWindowSize(w, h, dw, dh);
}

Vec2 SdlInput::toScreen(float windowX, float windowY) const {
  // With an 800 x 480 window and a 1600 x 960 drawable both factors are 2, so the window point
  // (100, 50) becomes (200, 960 - 100) = (200, 860).
  const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
  const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
  return {windowX * sx, static_cast<float>(drawableHeight_) - windowY * sy};
}

// The key code decides wherever it can; the scancode is consulted last, and only for the number
// row. That is why letters follow the layout while digits also follow the key's position.
std::string SdlInput::keyName(SDL_Keycode key, SDL_Scancode scancode) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // Android's back key
      return "escape";
    case SDLK_SPACE:
      return "space";
    case SDLK_RETURN:
      return "return";
    case SDLK_KP_ENTER:
      return "enter";
    case SDLK_TAB:
      return "tab";
    case SDLK_BACKSPACE:
      return "backspace";
    case SDLK_DELETE:
      return "delete";
    case SDLK_INSERT:
      return "insert";
    case SDLK_HOME:
      return "home";
    case SDLK_END:
      return "end";
    case SDLK_PAGEUP:
      return "page up";
    case SDLK_PAGEDOWN:
      return "page down";
    case SDLK_UP:
      return "up";
    case SDLK_DOWN:
      return "down";
    case SDLK_LEFT:
      return "left";
    case SDLK_RIGHT:
      return "right";
    case SDLK_LSHIFT:
      return "left shift";
    case SDLK_RSHIFT:
      return "right shift";
    case SDLK_LCTRL:
      return "left ctrl";
    case SDLK_RCTRL:
      return "right ctrl";
    case SDLK_LALT:
      return "left alt";
    case SDLK_RALT:
      return "right alt";
    case SDLK_KP_0:
      return "[0]";
    case SDLK_KP_PLUS:
      return "[+]";
    case SDLK_KP_MINUS:
      return "[-]";
    case SDLK_KP_MULTIPLY:
      return "[*]";
    case SDLK_KP_DIVIDE:
      return "[/]";
    case SDLK_KP_PERIOD:
      return "[.]";
    default:
      break;
  }
  // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, hence the separate case for 0 above.
  // SDLK_KP_5 is 4 past SDLK_KP_1 and gives "[5]".
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return "[" + std::to_string(key - SDLK_KP_1 + 1) + "]";
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
  if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  // Layouts whose number row types symbols unshifted (AZERTY) still give the digits.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return std::to_string(scancode - SDL_SCANCODE_1 + 1);
  // SDL places the scancode of 0 after that of 9, outside the range tested above.
  if (scancode == SDL_SCANCODE_0) return "0";
  return "";
}

// Searches by name because two keys can share one: Escape and Android's back key are both
// "escape", and the name stays held until both are up.
bool SdlInput::keyboardHolds(const std::string& name) const {
  return std::any_of(keysDown_.begin(), keysDown_.end(), [&](const auto& k) { return k.second == name; });
}

// Held keys are recorded per physical key, but the model hears about names: a name goes down with
// its first holder and up with its last, controllers included. Ids made from a key code have bit
// 32 set, so they cannot collide with a scancode.
void SdlInput::keyEvent(const SDL_KeyboardEvent& e, bool down) {
  // A few keys come without a scancode; they are told apart by their key code instead.
  const int64_t id = e.keysym.scancode != SDL_SCANCODE_UNKNOWN
                         ? int64_t{e.keysym.scancode}
                         : (int64_t{1} << 32) | static_cast<uint32_t>(e.keysym.sym);
  if (down) {
    if (e.repeat || keysDown_.count(id)) return;
    std::string name = keyName(e.keysym.sym, e.keysym.scancode);
    // Nothing is recorded for a key without a name, so its release finds no entry below and is
    // ignored too.
    if (name.empty()) return;
    // Asked before the key is recorded; afterwards keyboardHolds would find this very key and no
    // press would be queued.
    if (!keyboardHolds(name) && !contains(padKeys_, name)) input_.queueKey(name, true);
    keysDown_[id] = std::move(name);
    return;
  }
  // Released under the name it was pressed with, should the layout have changed meanwhile.
  auto it = keysDown_.find(id);
  if (it == keysDown_.end()) return;
  // A copy, because the erase below destroys the stored string. The erase in turn has to precede
  // keyboardHolds, or the key would count as its own remaining holder.
  const std::string name = it->second;
  keysDown_.erase(it);
  if (!keyboardHolds(name) && !contains(padKeys_, name)) input_.queueKey(name, false);
}

void SdlInput::fingerEvent(const SDL_TouchFingerEvent& e, Touch::Phase phase) {
  // Touches SDL makes up from the mouse (when asked to) would double every click.
  if (e.touchId == SDL_MOUSE_TOUCHID) return;
  // SDL gives finger positions as fractions of the window with y pointing down. On an 800 x 480
  // drawable, (0.25, 0.25) becomes (200, 360).
  const Vec2 position{e.x * static_cast<float>(drawableWidth_), (1.0f - e.y) * static_cast<float>(drawableHeight_)};
  const auto key = std::make_pair(e.touchId, e.fingerId);
  auto it = fingers_.find(key);
  if (it == fingers_.end()) {
    if (phase == Touch::Phase::Ended) return;
    // The lowest id no finger on the screen has, as touch ids are usually handed out.
    std::set<int> used;
    for (const auto& [k, f] : fingers_) used.insert(f.id);
    // With ids 0 and 2 on the screen, the new finger gets 1.
    int id = 0;
    while (used.count(id)) ++id;
    it = fingers_.emplace(key, Finger{id, position}).first;
    // A move from an unrecorded finger also starts a touch. This happens when a finger stays down
    // across a focus loss, where focusLost has already ended its earlier touch.
    phase = Touch::Phase::Began;
  }
  it->second.position = position;
  input_.queueTouch(it->second.id, phase, position);
  if (phase == Touch::Phase::Ended) fingers_.erase(it);
}

void SdlInput::padAdded(int deviceIndex) {
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  // The added event carries a device index, while later events name the controller by its instance
  // id, so the pads are stored under the latter.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  // Read before the lookup below, which creates the entry. It is true when padFor has already
  // announced this controller, so that the connection is not queued twice.
  const bool known = pads_.count(id) > 0;
  Pad& pad = pads_[id];
  if (pad.controller) {
    SDL_GameControllerClose(c);  // announced twice; keep one reference
    return;
  }
  pad.controller = c;
  if (!known) input_.queueGamepadConnected(true);
}

SdlInput::Pad& SdlInput::padFor(SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it != pads_.end()) return it->second;
  // A controller first heard of by its input was plugged in all the same.
  input_.queueGamepadConnected(true);
  // The new entry has no open controller until padAdded fills it in. The reference stays valid
  // while the pad is listed, since a std::map does not move its elements.
  return pads_[id];
}

void SdlInput::padRemoved(SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  if (it->second.controller) SDL_GameControllerClose(it->second.controller);
  // Erased before the merge, so that whatever only this pad held is released, and released before
  // the disconnection is queued.
  pads_.erase(it);
  applyPads();
  input_.queueGamepadConnected(false);
}

void SdlInput::refreshBindings() {
  // Lets new bindings act on a button that is already held, without waiting for the next
  // controller event.
  if (input_.padBindingsRevision() != bindingsRevision_) applyPads();
}

// Brings the input model in line with the union of all controllers: a virtual button is held
// while any controller holds it, an axis reads the controller tilted furthest.
void SdlInput::applyPads() {
  bindingsRevision_ = input_.padBindingsRevision();
  std::vector<std::string> buttons, keys, raw;
  std::vector<std::pair<std::string_view, float>> axes;
  // Each axis starts at 0, so one that no pad tilts any more is set back to rest.
  for (std::string_view n : gamepadAxisNames()) axes.emplace_back(n, 0.0f);
  for (const auto& [id, pad] : pads_) {
    const PadOutput out = mapGamepad(pad.state, input_.padBindings());
    for (const std::string& b : out.buttons)
      if (!contains(buttons, b)) buttons.push_back(b);
    for (const std::string& k : out.keys)
      if (!contains(keys, k)) keys.push_back(k);
    // Sizes are compared but the sign is kept: -0.8 on one pad beats 0.5 on another. On a tie the
    // pad that comes first in the map wins.
    for (const auto& [name, value] : out.axes)
      for (auto& [n, v] : axes)
        if (n == name && std::fabs(value) > std::fabs(v)) v = value;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
      if (pad.state.buttons[static_cast<size_t>(b)]) {
        std::string name = padButtonName(static_cast<SDL_GameControllerButton>(b));
        if (!name.empty() && !contains(raw, name)) raw.push_back(std::move(name));
      }
  }
  // The comparison is with the previous merge, not per pad, so a button let go on one pad while
  // another still holds it queues nothing.
  diff(padButtons_, buttons, [&](const std::string& b, bool down) { input_.queueButton(b, down); });
  // The counterpart of the check in keyEvent: while the keyboard holds the name, neither a
  // controller press nor a release changes it.
  diff(padKeys_, keys, [&](const std::string& k, bool down) {
    if (!keyboardHolds(k)) input_.queueKey(k, down);
  });
  diff(padRaw_, raw, [&](const std::string& b, bool down) { input_.queuePadButton(b, down); });
  for (const auto& [n, v] : axes) input_.setAxis(n, v);
  // Replaced only now, because the comparisons above need the old lists.
  padButtons_ = std::move(buttons);
  padKeys_ = std::move(keys);
  padRaw_ = std::move(raw);
}

void SdlInput::focusLost() {
  input_.releaseAllInternal();
  // Presses queued since the last frame are not held yet, so the model cannot release them.
  for (const auto& [id, name] : keysDown_) input_.queueKey(name, false);
  for (const std::string& b : padButtons_) input_.queueButton(b, false);
  for (const std::string& k : padKeys_) input_.queueKey(k, false);
  for (const std::string& b : padRaw_) input_.queuePadButton(b, false);
  // Held buttons are released where the pointer was last seen; with bits 101 set, buttons 0 and 2
  // are.
  for (int b = 0; b < kPointerButtons; ++b)
    if (pointerButtonsDown_ & (1u << b)) input_.queuePointerButton(b, false, lastPointer_);
  pointerButtonsDown_ = 0;
  // With the record gone, a key release that still arrives later is ignored by keyEvent instead of
  // being queued twice.
  keysDown_.clear();
  padButtons_.clear();
  padKeys_.clear();
  padRaw_.clear();
  // Controllers send nothing while the window is in the background, so what they held is
  // forgotten and pressed afresh by their next event.
  for (auto& [id, pad] : pads_) pad.state = PadState{};
  for (std::string_view n : gamepadAxisNames()) input_.setAxis(n, 0);
  for (const auto& [key, f] : fingers_) input_.queueTouch(f.id, Touch::Phase::Ended, f.position);
  fingers_.clear();
}

void SdlInput::focusChanged(bool focused) {
  // Minimising a window can report several of the events that count as a loss; only the first one
  // acts.
  if (focused == focused_) return;
  focused_ = focused;
  // The releases reach the model before it is told of the focus change.
  if (!focused) focusLost();
  input_.queueFocus(focused);
}

void SdlInput::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      keyEvent(event.key, event.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const int b = pointerButton(event.button.button);
      if (b < 0) break;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      lastPointer_ = toScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      // With buttons 0 and 2 down the bits are 101; releasing button 0 leaves 100.
      pointerButtonsDown_ = down ? pointerButtonsDown_ | (1u << b) : pointerButtonsDown_ & ~(1u << b);
      input_.queuePointerButton(b, down, lastPointer_);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      lastPointer_ = toScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      input_.queuePointerMove(lastPointer_);
      break;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
      float notches = event.wheel.preciseY;
#else
      float notches = static_cast<float>(event.wheel.y);
#endif
      // SDL reports reversed values when the system's scrolling direction is flipped; negating
      // them restores the wheel's physical direction.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // A purely horizontal scroll has no vertical part and queues nothing. Half a notch queues
      // 0.05.
      if (notches != 0) input_.queueScroll(notches * kScrollPerNotch);
      break;
    }
    case SDL_FINGERDOWN:
      fingerEvent(event.tfinger, Touch::Phase::Began);
      break;
    case SDL_FINGERMOTION:
      fingerEvent(event.tfinger, Touch::Phase::Moved);
      break;
    case SDL_FINGERUP:
      fingerEvent(event.tfinger, Touch::Phase::Ended);
      break;
    case SDL_WINDOWEVENT:
      // Minimised or hidden counts as losing the focus, whichever the window manager reports.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
          event.window.event == SDL_WINDOWEVENT_HIDDEN)
        focusChanged(false);
      else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusChanged(true);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      focusChanged(false);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      focusChanged(true);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index; in the other controller events it is the instance id that
      // keys pads_.
      padAdded(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      padRemoved(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Tested before padFor is called, so an unknown button number neither indexes the state nor
      // registers a pad.
      if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
        padFor(event.cbutton.which).state.buttons[event.cbutton.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
        applyPads();
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
        padFor(event.caxis.which).state.axes[event.caxis.axis] = padAxisValue(event.caxis.value);
        applyPads();
      }
      break;
    default:
      break;
  }
}

}  // namespace engine

// SDL events into the engine's input model: key names, pointer positions with the origin at the
// bottom left, the wheel, touches, mouse events SDL makes up from touches, focus loss and the
// game controller bindings. Events are built by hand; no window or SDL_Init is needed.

#include "engine/input/sdl_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using engine::SdlInput;
using engine::Touch;
using engine::Vec2;

SDL_Event keyEvent(SDL_Keycode sym, SDL_Scancode scancode, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event mouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

SDL_Event wheel(float notches, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = static_cast<Sint32>(notches);
  e.wheel.preciseY = notches;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event padButton(SDL_GameControllerButton b, bool down, SDL_JoystickID pad = 7) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = static_cast<Uint8>(b);
  return e;
}

SDL_Event padAxis(SDL_GameControllerAxis a, float value, SDL_JoystickID pad = 7) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = static_cast<Uint8>(a);
  e.caxis.value = static_cast<Sint16>(std::lround(value * 32767.0f));
  return e;
}

SDL_Event padRemoved(SDL_JoystickID pad = 7) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = pad;
  return e;
}

SDL_Event windowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  return e;
}

SDL_Event focusLost() { return windowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }

class SdlInputTest : public testing::Test {
 protected:
  SdlInputTest() { sdl_.setWindowSize(800, 600, 800, 600); }
  void feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) sdl_.handle(e);
  }
  void frame() { input_.beginFrameInternal(++frame_); }
  std::set<std::string> heldButtons() const {
    std::set<std::string> held;
    for (std::string_view n : engine::gamepadButtonNames())
      if (input_.buttonHeld(n)) held.emplace(n);
    return held;
  }

  engine::Input input_;
  SdlInput sdl_{input_};
  uint64_t frame_ = 0;
};

TEST(SdlKeyNameTest, NamesTheKeysTheGameUses) {
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    const char* name;
  };
  const Case cases[] = {
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, "escape"},
      {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, "escape"},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, "space"},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, "return"},
      {SDLK_TAB, SDL_SCANCODE_TAB, "tab"},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, "backspace"},
      {SDLK_UP, SDL_SCANCODE_UP, "up"},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, "down"},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, "left"},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, "right"},
      {SDLK_a, SDL_SCANCODE_A, "a"},
      {SDLK_z, SDL_SCANCODE_Z, "z"},
      {SDLK_0, SDL_SCANCODE_0, "0"},
      {SDLK_9, SDL_SCANCODE_9, "9"},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, "[0]"},
      {SDLK_KP_1, SDL_SCANCODE_KP_1, "[1]"},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, "[9]"},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, "left shift"},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, "right shift"},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, "left ctrl"},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, "right ctrl"},
      {SDLK_LALT, SDL_SCANCODE_LALT, "left alt"},
      {SDLK_RALT, SDL_SCANCODE_RALT, "right alt"},
      {SDLK_F1, SDL_SCANCODE_F1, "f1"},
      {SDLK_F12, SDL_SCANCODE_F12, "f12"},
      // AZERTY's unshifted number row types symbols; the game still sees digits.
      {SDLK_AMPERSAND, SDL_SCANCODE_1, "1"},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, ""},
      {SDLK_F13, SDL_SCANCODE_F13, ""},
  };
  for (const Case& c : cases) {
    const std::string name = SdlInput::keyName(c.key, c.scancode);
    EXPECT_EQ(name, c.name) << c.name;
    // Every name the keyboard gives passes the check of names read from files.
    EXPECT_TRUE(name.empty() || engine::isKeyboardKeyName(name)) << name;
  }
}

TEST_F(SdlInputTest, KeysArePressedHeldAndReleasedOnce) {
  feed({keyEvent(SDLK_w, SDL_SCANCODE_W, true)});
  frame();
  EXPECT_TRUE(input_.keyDown("w"));
  feed({keyEvent(SDLK_w, SDL_SCANCODE_W, true, true)});  // auto-repeat is no new press
  frame();
  EXPECT_TRUE(input_.key("w"));
  EXPECT_FALSE(input_.keyDown("w"));
  feed({keyEvent(SDLK_w, SDL_SCANCODE_W, false), keyEvent(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, true)});
  frame();
  EXPECT_TRUE(input_.keyUp("w"));
  EXPECT_FALSE(input_.key("w"));
}

TEST_F(SdlInputTest, PointerPositionsHaveTheirOriginAtTheBottomLeft) {
  feed({mouseButton(SDL_BUTTON_LEFT, true, 10, 20)});
  frame();
  EXPECT_TRUE(input_.pointerDown(0));
  EXPECT_EQ(input_.pointerPosition(), (Vec2{10, 580}));

  feed(
      {mouseButton(SDL_BUTTON_RIGHT, true, 10, 20), mouseButton(SDL_BUTTON_MIDDLE, true, 10, 20), mouseMotion(400, 0)});
  frame();
  EXPECT_TRUE(input_.pointerHeld(1));
  EXPECT_TRUE(input_.pointerHeld(2));
  EXPECT_EQ(input_.pointerPosition(), (Vec2{400, 600}));
  EXPECT_FLOAT_EQ(input_.axis("Mouse Y"), 2.0f);  // 20 pixels up, times 0.1

  // High DPI: SDL reports window points; the engine works in drawable pixels.
  sdl_.setWindowSize(400, 300, 800, 600);
  feed({mouseButton(SDL_BUTTON_LEFT, false, 100, 50)});
  frame();
  EXPECT_TRUE(input_.pointerUp(0));
  EXPECT_EQ(input_.pointerPosition(), (Vec2{200, 500}));
}

TEST_F(SdlInputTest, WheelNotchesAreTenthsOnTheScrollAxis) {
  feed({wheel(1)});
  frame();
  EXPECT_FLOAT_EQ(input_.axis("Mouse ScrollWheel"), 0.1f);
  feed({wheel(-2), wheel(1, true)});
  frame();
  EXPECT_FLOAT_EQ(input_.axis("Mouse ScrollWheel"), -0.3f);
  frame();
  EXPECT_FLOAT_EQ(input_.axis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(SdlInputTest, TouchesBecomePixelTouchesAndNotClicks) {
  // SDL also sends a made-up left click for a touch; only the touch must arrive.
  feed({finger(SDL_FINGERDOWN, 501, 0.25f, 0.25f), mouseButton(SDL_BUTTON_LEFT, true, 200, 150, SDL_TOUCH_MOUSEID),
        mouseMotion(200, 150, SDL_TOUCH_MOUSEID), finger(SDL_FINGERDOWN, 502, 0.5f, 1.0f),
        finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});  // and no touch made up from the mouse
  frame();
  EXPECT_FALSE(input_.pointerDown(0));
  EXPECT_EQ(input_.pointerPosition(), Vec2{});
  ASSERT_EQ(input_.touches().size(), 2u);
  EXPECT_EQ(input_.touches()[0].id, 0);
  EXPECT_EQ(input_.touches()[0].position, (Vec2{200, 450}));
  EXPECT_EQ(input_.touches()[0].phase, Touch::Phase::Began);
  EXPECT_EQ(input_.touches()[1].id, 1);
  EXPECT_EQ(input_.touches()[1].position, (Vec2{400, 0}));

  feed({finger(SDL_FINGERMOTION, 501, 0.5f, 0.5f), finger(SDL_FINGERUP, 502, 0.5f, 1.0f),
        mouseButton(SDL_BUTTON_LEFT, false, 400, 300, SDL_TOUCH_MOUSEID)});
  frame();
  EXPECT_FALSE(input_.pointerUp(0));
  ASSERT_EQ(input_.touches().size(), 2u);
  EXPECT_EQ(input_.touches()[0].phase, Touch::Phase::Moved);
  EXPECT_EQ(input_.touches()[0].delta, (Vec2{200, -150}));
  EXPECT_EQ(input_.touches()[1].phase, Touch::Phase::Ended);

  // The freed id goes to the next finger down.
  feed({finger(SDL_FINGERDOWN, 503, 0.1f, 0.1f)});
  frame();
  ASSERT_EQ(input_.touches().size(), 2u);
  EXPECT_EQ(input_.touches()[1].id, 1);
}

TEST_F(SdlInputTest, FocusLossReleasesEverythingHeld) {
  feed({keyEvent(SDLK_SPACE, SDL_SCANCODE_SPACE, true), mouseButton(SDL_BUTTON_LEFT, true, 5, 5),
        padButton(SDL_CONTROLLER_BUTTON_A, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f),
        finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f)});
  frame();
  // Pressed after the last frame, so not yet held when the focus goes.
  feed({keyEvent(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true), focusLost()});
  frame();
  EXPECT_TRUE(input_.keyUp("space"));
  EXPECT_FALSE(input_.key("left shift"));
  EXPECT_TRUE(input_.pointerUp(0));
  EXPECT_TRUE(input_.buttonReleased("race"));
  EXPECT_TRUE(heldButtons().empty());
  EXPECT_EQ(input_.axis("Horizontal"), 0.0f);
  ASSERT_EQ(input_.touches().size(), 1u);
  EXPECT_EQ(input_.touches()[0].phase, Touch::Phase::Ended);

  // The controller's next event presses again.
  feed({padButton(SDL_CONTROLLER_BUTTON_A, true)});
  frame();
  EXPECT_TRUE(input_.buttonPressed("race"));
}

TEST(SdlGamepadTest, ControllerInputsHoldTheirVirtualButtons) {
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::set<std::string> held;
  };
  const Case cases[] = {
      {"right trigger short of half", {padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.45f)}, {}},
      {"right trigger past half", {padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.55f)}, {"race"}},
      {"A", {padButton(SDL_CONTROLLER_BUTTON_A, true)}, {"race"}},
      {"left trigger short of half", {padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.45f)}, {}},
      {"left trigger past half", {padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.55f)}, {"FrontBrake"}},
      {"B", {padButton(SDL_CONTROLLER_BUTTON_B, true)}, {"backward"}},
      {"stick a little left", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.45f)}, {}},
      {"stick left", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.55f)}, {"left"}},
      {"stick right", {padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.55f)}, {"right"}},
      {"d-pad left", {padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true)}, {"left"}},
      {"d-pad right", {padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true)}, {"right"}},
      {"Y", {padButton(SDL_CONTROLLER_BUTTON_Y, true)}, {"Wheelie"}},
      {"right shoulder", {padButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true)}, {"Wheelie"}},
      {"X", {padButton(SDL_CONTROLLER_BUTTON_X, true)}, {"ESP"}},
      {"back", {padButton(SDL_CONTROLLER_BUTTON_BACK, true)}, {"Reset"}},
      {"start", {padButton(SDL_CONTROLLER_BUTTON_START, true)}, {}},
      {"stick up", {padAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f)}, {}},
  };
  for (const Case& c : cases) {
    engine::Input input;
    SdlInput sdl(input);
    for (const SDL_Event& e : c.events) sdl.handle(e);
    input.beginFrameInternal(1);
    std::set<std::string> held;
    for (std::string_view n : engine::gamepadButtonNames())
      if (input.buttonHeld(n)) held.emplace(n);
    EXPECT_EQ(held, c.held) << c.what;
    EXPECT_EQ(input.key("escape"), std::string(c.what) == "start") << c.what;
  }
}

TEST_F(SdlInputTest, ControllerAxesHaveADeadZoneAndTriggerDifference) {
  struct Case {
    float stick;
    float horizontal;
  };
  for (const Case& c :
       {Case{0.1f, 0}, Case{-0.15f, 0}, Case{0.575f, 0.5f}, Case{-0.575f, -0.5f}, Case{1, 1}, Case{-1, -1}}) {
    feed({padAxis(SDL_CONTROLLER_AXIS_LEFTX, c.stick)});
    frame();
    EXPECT_NEAR(input_.axis("Horizontal"), c.horizontal, 1e-3) << c.stick;
  }
  feed({padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f), padAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.25f)});
  frame();
  EXPECT_NEAR(input_.axis("Vertical"), 0.75f, 1e-3);
  feed({padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0f)});
  frame();
  EXPECT_NEAR(input_.axis("Vertical"), -0.25f, 1e-3);
}

TEST_F(SdlInputTest, ButtonsStayHeldWhileAnySourceHoldsThem) {
  // Two inputs on one controller.
  feed({padButton(SDL_CONTROLLER_BUTTON_A, true), padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.9f)});
  frame();
  feed({padButton(SDL_CONTROLLER_BUTTON_A, false)});
  frame();
  EXPECT_TRUE(input_.buttonHeld("race"));
  // A second controller holding it too keeps it held when the first is unplugged.
  feed({padButton(SDL_CONTROLLER_BUTTON_A, true, 8), padRemoved(7)});
  frame();
  EXPECT_TRUE(input_.buttonHeld("race"));
  EXPECT_EQ(sdl_.gamepadCount(), 1);
  feed({padRemoved(8)});
  frame();
  EXPECT_TRUE(input_.buttonReleased("race"));
  EXPECT_EQ(input_.axis("Vertical"), 0.0f);

  // The keyboard's escape and the start button: releasing one leaves the other's hold.
  feed({keyEvent(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true), padButton(SDL_CONTROLLER_BUTTON_START, true)});
  frame();
  feed({padButton(SDL_CONTROLLER_BUTTON_START, false)});
  frame();
  EXPECT_TRUE(input_.key("escape"));
  feed({keyEvent(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false)});
  frame();
  EXPECT_TRUE(input_.keyUp("escape"));
}

TEST_F(SdlInputTest, RebindingMovesWhatAControllerButtonHoldsEvenWhileItIsHeld) {
  // Y throttles and A is the back key; the rest keep their defaults.
  auto bindings = engine::defaultPadBindings();
  for (auto& b : bindings) {
    if (b.target == "race") {
      b.padButton = "y";
    } else if (b.padButton == "y") {
      b = {"a", "escape", true};
    }
  }
  input_.setPadBindings(bindings);
  feed({padButton(SDL_CONTROLLER_BUTTON_Y, true)});
  frame();
  EXPECT_TRUE(input_.buttonPressed("race"));
  EXPECT_FALSE(input_.buttonHeld("Wheelie"));
  EXPECT_TRUE(input_.padButtonDown("y")) << "the button itself, by SDL's name";
  feed({padButton(SDL_CONTROLLER_BUTTON_A, true)});
  frame();
  EXPECT_TRUE(input_.keyDown("escape"));
  EXPECT_EQ(input_.padButtonsPressed(), (std::vector<std::string>{"a"}));

  // Back to the defaults while both are held: they hold what the defaults say from the next frame.
  input_.setPadBindings(engine::defaultPadBindings());
  sdl_.refreshBindings();
  frame();
  EXPECT_TRUE(input_.keyUp("escape"));
  EXPECT_TRUE(input_.buttonHeld("race")) << "now held by A";
  EXPECT_TRUE(input_.buttonPressed("Wheelie"));
  sdl_.refreshBindings();  // nothing changed: nothing happens
  frame();
  EXPECT_FALSE(input_.buttonPressed("Wheelie"));
}

TEST_F(SdlInputTest, TheFocusAndTheControllersReachTheModelAsEvents) {
  struct Case {
    SDL_Event event;
    bool lost;
  };
  SDL_Event background{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_Event foreground{};
  foreground.type = SDL_APP_DIDENTERFOREGROUND;
  for (const Case& c : {Case{focusLost(), true}, Case{windowEvent(SDL_WINDOWEVENT_MINIMIZED), true},
                        Case{windowEvent(SDL_WINDOWEVENT_HIDDEN), true}, Case{background, true}}) {
    feed({c.event});
    frame();
    EXPECT_EQ(input_.focusLostThisFrame(), c.lost);
    EXPECT_FALSE(input_.hasFocus());
    feed({c.event});  // still away: no second loss
    frame();
    EXPECT_FALSE(input_.focusLostThisFrame());
    feed({c.event.type == SDL_APP_WILLENTERBACKGROUND ? foreground : windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    frame();
    EXPECT_TRUE(input_.hasFocus());
  }

  // A controller heard of by its input counts as plugged in; unplugging it is an event.
  feed({padButton(SDL_CONTROLLER_BUTTON_A, true, 3), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.2f, 3)});
  frame();
  EXPECT_EQ(input_.gamepadCount(), 1);
  feed({padRemoved(3)});
  frame();
  EXPECT_TRUE(input_.gamepadDisconnectedThisFrame());
  EXPECT_EQ(input_.gamepadCount(), 0);
  EXPECT_TRUE(input_.buttonReleased("race"));
  feed({padRemoved(3)});  // unknown by now
  frame();
  EXPECT_FALSE(input_.gamepadDisconnectedThisFrame());
}

}  // namespace

// The ride's controls: keys holding the virtual buttons, the switch between the button panel and
// the joysticks, and the chase camera's target.

#include <gmock/gmock.h>

#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/bike/control_hub.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/key_buttons.h"
#include "game/bike/keyboard_controls.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

// The real on-screen controls in a canvas, over a real bike standing on flat ground.
class RideControlsTest : public GameFixture {
 protected:
  // The asserts at the end return from this helper alone, so tests call it inside
  // ASSERT_NO_FATAL_FAILURE; otherwise a test would go on with null pointers.
  void loadRide() {
    useShippedPrefabs({"ride_controls", "bike_naked", "bike_wheel"});
    // A fixed screen size keeps the canvas layout, and the pointer positions worked out from it,
    // the same on each run.
    eng().device().setScreen(1280, 720, 96);
    // The bike's EspText path leads into the controls prefab, so that instance has to be called
    // gameScenario and sit directly under Canvas; the lookups below rely on the same path.
    loadSceneJson(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
      {"prefab": "bike_naked", "name": "Bike", "position": [0, 0.8, 0],
       "set": {"BikeController.EspText": "/Canvas/gameScenario/EspText"}},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"prefab": "ride_controls", "name": "gameScenario"}]}]})");
    hub = obj("Canvas/gameScenario")->getComponent<game::controlHub>();
    keyboard = obj("Canvas/gameScenario")->getComponent<game::keyboardControls>();
    mode = obj("Canvas/gameScenario")->getComponent<game::ControlMode>();
    ASSERT_TRUE(hub && keyboard && mode);
    frames(2);
  }
  // The key stays down until a second call with false, which lets a test overlap several keys.
  void key(const char* name, bool down) {
    eng().input().queueKey(name, down);
    frames(2);  // the key in one frame, the virtual button it holds in the next
  }
  // These point into the scene that loadRide built and stay null in a test that loads its own
  // scene.
  game::controlHub* hub = nullptr;
  game::keyboardControls* keyboard = nullptr;
  game::ControlMode* mode = nullptr;
};

// "race" has two keys, w and up. Their presses overlap, so letting go of the first must not drop
// the button while the second is still down.
TEST_F(RideControlsTest, KeysHoldTheirVirtualButtonsWhileAnyOfTheirKeysIsDown) {
  ASSERT_NO_FATAL_FAILURE(loadRide());
  engine::Input& in = eng().input();
  key("w", true);
  EXPECT_TRUE(in.buttonHeld("race"));
  EXPECT_TRUE(keyboard->Forward);
  key("up", true);
  key("w", false);
  EXPECT_TRUE(in.buttonHeld("race")) << "the up arrow still holds it";
  key("up", false);
  EXPECT_FALSE(in.buttonHeld("race"));
  EXPECT_FALSE(keyboard->Forward);

  // One key each for the others.
  const std::pair<const char*, const char*> table[] = {
      {"s", "backward"},         {"a", "left"}, {"d", "right"},     {"space", "FrontBrake"},
      {"left shift", "Wheelie"}, {"x", "ESP"},  {"return", "Reset"}};
  // Each key is released before the next is pressed, so a held button can come from its own key
  // alone.
  for (const auto& [k, button] : table) {
    key(k, true);
    EXPECT_TRUE(in.buttonHeld(button)) << k;
    key(k, false);
    EXPECT_FALSE(in.buttonHeld(button)) << k;
  }
}

// The three bad bindings lack the separator, the key and the button in turn. The valid one beside
// them must still work afterwards.
TEST_F(RideControlsTest, ABindingWithoutKeyOrButtonIsReportedAndSkipped) {
  loadSceneJson(R"({"objects": [{"name": "Keys", "components": [
    {"type": "KeyButtons", "bindings": ["w=race", "broken", "=race", "q="]}]}]})");
  frames(1);
  EXPECT_TRUE(logged("KeyButtons on /Keys: ignoring \"broken\" (expected key=button)"));
  EXPECT_TRUE(logged("KeyButtons on /Keys: ignoring \"=race\" (expected key=button)"));
  EXPECT_TRUE(logged("KeyButtons on /Keys: ignoring \"q=\" (expected key=button)"));
  eng().input().queueKey("w", true);
  frames(2);
  EXPECT_TRUE(eng().input().buttonHeld("race"));
}

// The steps build on each other: buttons at the start, sticks after the click, buttons again after
// a key press.
TEST_F(RideControlsTest, TheJoysticksDriveTheHubWhileTheButtonAdapterIsOffAndAnyButtonBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(loadRide());
  EXPECT_TRUE(obj("Canvas/gameScenario/Buttons")->activeSelf());
  EXPECT_FALSE(obj("Canvas/gameScenario/Sticks")->activeSelf());
  // The label names the mode a click would switch to, not the current one.
  EXPECT_EQ(obj("Canvas/gameScenario/ModeSwitch/Label")->getComponent<engine::Text>()->text, "STICKS");

  obj("Canvas/gameScenario/ModeSwitch")->getComponent<engine::Button>()->click();
  frames(1);
  EXPECT_FALSE(obj("Canvas/gameScenario/Buttons")->activeSelf());
  EXPECT_TRUE(obj("Canvas/gameScenario/Sticks")->activeSelf());
  // With the adapter disabled, the hub values read below can be credited to the stick.
  EXPECT_FALSE(keyboard->enabled());
  EXPECT_EQ(obj("Canvas/gameScenario/ModeSwitch/Label")->getComponent<engine::Text>()->text, "BUTTONS");

  // Press the right stick in its middle and push it up: the throttle stays where the stick puts it.
  auto* ui = eng().system<engine::UiSystem>();
  // The rectangle is read after the frame in which the stick panel became active.
  const engine::Rect r = ui->screenRect(*obj("Canvas/gameScenario/Sticks/RightPad/Stick"));
  const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
  eng().input().queuePointerButton(0, true, centre);
  frames(1);
  // Y grows upwards: 0.95 of the height is 0.45 above the middle, or 0.9 of the half height, hence
  // a throttle expected above 0.8. X stays centred, so the steering stays near 0.
  eng().input().queuePointerMove({centre.x, r.y + r.height * 0.95f});
  frames(5);
  EXPECT_GT(hub->Vertical, 0.8f);
  EXPECT_NEAR(hub->Horizontal, 0, 0.05f);
  // Released where the drag ended, so the return to exactly 0 comes from letting go and not from a
  // movement.
  eng().input().queuePointerButton(0, false, {centre.x, r.y + r.height * 0.95f});
  frames(1);
  EXPECT_EQ(hub->Vertical, 0);

  // A key (or a pad, or an on-screen button) brings the button panel back, holding what is held.
  key("w", true);
  // After the two frames inside key(), this one gives the panel switch time to show; the hub's
  // throttle is checked a frame later still. The key is never released, so Forward is set without
  // a second press.
  frames(1);
  EXPECT_TRUE(obj("Canvas/gameScenario/Buttons")->activeSelf());
  EXPECT_TRUE(keyboard->enabled());
  EXPECT_TRUE(keyboard->Forward);
  frames(1);
  EXPECT_FLOAT_EQ(hub->Vertical, 0.89f);
}

// Both bikes carry the Player tag and the inactive one is listed first, so taking the first match
// without regard to its active state would fail here.
TEST_F(RideControlsTest, ThePlayerTargetPointsTheChaseCameraAtTheActiveBike) {
  const char* scene = R"({"objects": [
    {"name": "Parked", "tag": "Player", "active": false, "components": [{"type": "RigidBody", "useGravity": false}]},
    {"name": "Ridden", "tag": "Player", "components": [{"type": "RigidBody", "useGravity": false},
      {"type": "MotorbikeController"}]},
    {"name": "Camera", "components": [{"type": "PlayerTarget"}, {"type": "HelicopterCamera"},
      {"type": "PerfectMouseLook"}]}]})";
  loadSceneJson(scene);
  frames(2);
  auto* camera = obj("Camera")->getComponent<game::HelicopterCamera>();
  EXPECT_EQ(camera->PrimaryTarget.get(), obj("Ridden"));
  EXPECT_EQ(camera->target.object(), obj("Ridden"));

  // This replaces the first scene, so `camera` must not be used from here on.
  loadSceneJson(R"({"objects": [{"name": "Camera", "components": [{"type": "PlayerTarget"}]}]})");
  frames(1);
  EXPECT_TRUE(logged("PlayerTarget on /Camera: no HelicopterCamera"));
}

}  // namespace

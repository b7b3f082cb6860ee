// The ride under the player's options: the chase camera's presets, the field of view and the
// view distance, the mouse look, the touch layout and the on-screen controls' size, at the start
// and when they change over the paused ride; and the pause when the player looks away.

#include <gmock/gmock.h>

#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/ui/widgets.h"
#include "game/bike/helicopter_camera.h"
#include "game/bike/key_buttons.h"
#include "game/bike/perfect_mouse_look.h"
#include "game/flow/game_manager.h"
#include "game/game_fixture.h"
#include "game/options/preferences_service.h"
#include "game/options/ride_preferences.h"
#include "game/ride/timer_reduce.h"

namespace {

using game::Preferences;
using testing_support::GameFixture;

// Runs small scenes through the real engine and reads the results off live components. In the
// options tests, values go into the preferences service, the scene's RidePreferences component
// carries them over to the chase camera, view, fog, mouse look and controls, and the assertions
// read those after a frame. The scene's own numbers are the baselines that the options scale. The
// second fixture queues input events against a scene with a FocusPause component and checks the
// clock, the sound volume, the pause panel and its reason line. Events and preference changes are
// checked only after a frame has run.
class RideOptionsTest : public GameFixture {
 protected:
  // The service is added before a scene exists, so a test can change preferences first and have
  // them in force from the ride's first frame.
  RideOptionsTest() {
    // The engine takes ownership through the unique_ptr; prefs only borrows the object that
    // addSystem returns.
    prefs = &eng().addSystem(std::make_unique<game::PreferencesService>(eng(), std::filesystem::path()));
    prefs->load();
  }
  // The ride's camera as the scene has it, its fog, and the real on-screen controls over a bike.
  void loadRide() {
    // The scene below names prefabs, so they have to be available before it is loaded.
    useShippedPrefabs({"ride_controls", "bike_naked", "bike_wheel"});
    eng().device().setScreen(1280, 720, 96);
    // The figures here are what the expectations are computed from: distance 4.8, height 2, field
    // of view 58, far plane 700, fog from 150 to 600 and sensitivity 2. Changing one means
    // changing the sums in the tests. The fog sits on a separate object, Env, while the camera and
    // its scripts share Cam.
    loadSceneJson(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [{"type": "BoxCollider"}]},
      {"prefab": "bike_naked", "name": "Bike", "tag": "Player", "position": [0, 0.8, 0],
       "set": {"BikeController.EspText": "/Canvas/gameScenario/EspText"}},
      {"name": "Env", "components": [{"type": "RenderSettings", "fog": true, "fogStart": 150, "fogEnd": 600}]},
      {"name": "Cam", "position": [0, 2, -5], "components": [
        {"type": "Camera", "fieldOfView": 58, "nearClip": 0.1, "farClip": 700},
        {"type": "HelicopterCamera", "PrimaryTarget": "Bike", "distance": 4.8, "height": 2},
        {"type": "PerfectMouseLook", "sensitivity": [2, 2]},
        {"type": "RidePreferences", "chaseCamera": "Cam", "mouseLook": "Cam", "view": "Cam", "renderSettings": "Env",
         "controlMode": "Canvas/gameScenario",
         "controls": ["Canvas/gameScenario/Buttons", "Canvas/gameScenario/Sticks"]}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"prefab": "ride_controls", "name": "gameScenario"}]}]})");
    // One frame is enough for the preferences to be applied, so callers can assert straight after
    // this returns.
    frames(1);
  }
  // These accessors dereference without a check, so they may be used only after loadRide has
  // succeeded.
  game::HelicopterCamera& chase() { return *obj("Cam")->getComponent<game::HelicopterCamera>(); }
  engine::Camera& view() { return *obj("Cam")->getComponent<engine::Camera>(); }
  engine::RenderSettings& env() { return *obj("Env")->getComponent<engine::RenderSettings>(); }
  game::PerfectMouseLook& look() { return *obj("Cam")->getComponent<game::PerfectMouseLook>(); }
  engine::UiRect& rect(const std::string& path) { return *obj(path)->getComponent<engine::UiRect>(); }
  // Whether the camera's picture reaches a point `d` metres straight ahead: inside its far plane.
  bool inView(float d) {
    // The point lies on the camera's axis, so the sides of the view cannot exclude it and only the
    // depth decides.
    const engine::Transform& t = obj("Cam")->transform();
    const engine::Vec3 p = t.position() + t.forward() * d;
    const engine::Vec4 clip = (view().projectionMatrix() * view().viewMatrix()) * engine::Vec4{p.x, p.y, p.z, 1};
    // For a point in front of the camera w is positive, so this is the test z / w <= 1 without the
    // division. The near plane is not checked.
    return clip.z <= clip.w;
  }
  game::PreferencesService* prefs = nullptr;
};

TEST_F(RideOptionsTest, TheOptionsReachTheChaseCameraTheViewTheMouseLookAndTheControls) {
  // Set before the scene loads, to cover the values a ride starts with; the second update below
  // covers a change during the ride.
  prefs->update([](Preferences& p) {
    p.cameraPreset = game::CameraPreset::Far;
    p.fieldOfView = 70;
    p.viewDistance = 350;
    p.mouseSensitivity = 150;
    p.invertMouseY = true;
    p.touchLayout = game::TouchLayout::Sticks;
    p.controlsSize = 120;
  });
  // A fatal assertion inside a helper ends only the helper. The macro ends the test as well,
  // before the accessors touch objects that are not there.
  ASSERT_NO_FATAL_FAILURE(loadRide());
  EXPECT_FLOAT_EQ(chase().distance, 4.8f * game::RidePreferences::kFarFactor);
  EXPECT_FLOAT_EQ(chase().height, 2 * game::RidePreferences::kFarFactor);
  EXPECT_FLOAT_EQ(view().fieldOfView, 70);
  EXPECT_FLOAT_EQ(env().fogEnd, 350) << "the view ends where the fog closes";
  // The fog's start shrinks in the same ratio as its end: 150 * 350 / 600 = 87.5.
  EXPECT_FLOAT_EQ(env().fogStart, 150 * 350 / 600.0f);
  // The far plane is scaled too, to about 408, and so stays beyond the fog's end at 350 just as
  // 700 lies beyond 600.
  EXPECT_FLOAT_EQ(view().farClip, 700 * 350 / 600.0f);
  EXPECT_TRUE(inView(345));
  EXPECT_FLOAT_EQ(look().sensitivity.x, 3);
  // 150 percent of 2 is 3, and the inversion changes the sign of y alone.
  EXPECT_FLOAT_EQ(look().sensitivity.y, -3);
  EXPECT_TRUE(obj("Canvas/gameScenario")->getComponent<game::ControlMode>()->useSticks);
  EXPECT_TRUE(obj("Canvas/gameScenario/Sticks")->activeSelf()) << "the ride starts on the sticks";
  EXPECT_FLOAT_EQ(rect("Canvas/gameScenario/Buttons/Race").sizeDelta.x, 112 * 1.2f);
  // The offset grows with the size, from -18 to -21.6, so the button keeps its proportions to its
  // anchor.
  EXPECT_FLOAT_EQ(rect("Canvas/gameScenario/Buttons/Race").anchoredPosition.x, -18 * 1.2f);
  EXPECT_EQ(obj("Canvas/gameScenario/Buttons/Race/Label")->getComponent<engine::Text>()->fontSize, 26);

  // Changed over the ride (the options screen over the pause panel): in force in the next frame.
  prefs->update([](Preferences& p) {
    p.cameraPreset = game::CameraPreset::Near;
    // 600 is the scene's own fog end, so the ratio is 1 and the scene's distances must come back.
    p.viewDistance = 600;
    p.touchLayout = game::TouchLayout::Buttons;
    p.controlsSize = 100;
    p.invertMouseY = false;
    p.mouseSensitivity = 100;
  });
  frames(1);
  // The factor applies to the scene's 4.8 and not to the distance the Far preset left behind;
  // otherwise repeated changes would pile up.
  EXPECT_FLOAT_EQ(chase().distance, 4.8f * game::RidePreferences::kNearFactor);
  EXPECT_FLOAT_EQ(view().farClip, 700);
  EXPECT_FLOAT_EQ(env().fogEnd, 600);
  EXPECT_EQ(look().sensitivity, (engine::Vec2{2, 2}));
  EXPECT_FALSE(obj("Canvas/gameScenario/Sticks")->activeSelf());
  EXPECT_TRUE(obj("Canvas/gameScenario/Buttons")->activeSelf());
  EXPECT_FLOAT_EQ(rect("Canvas/gameScenario/Buttons/Race").sizeDelta.x, 112);

  // With no fog the view ends at the far plane.
  env().fog = false;
  prefs->update([](Preferences& p) { p.viewDistance = 250; });
  frames(1);
  // Without fog the distance is taken as it is. Scaling as above would give 700 * 250 / 600, about
  // 292, and the point at 255 would still be in view.
  EXPECT_FLOAT_EQ(view().farClip, 250);
  EXPECT_TRUE(inView(245));
  EXPECT_FALSE(inView(255));
}

// No preference is changed here, so each value must equal the one written in the scene, including
// the field of view of 58.
TEST_F(RideOptionsTest, TheDefaultsLeaveTheSceneAsItIs) {
  ASSERT_NO_FATAL_FAILURE(loadRide());
  EXPECT_FLOAT_EQ(chase().distance, 4.8f);
  EXPECT_FLOAT_EQ(chase().height, 2);
  EXPECT_FLOAT_EQ(view().fieldOfView, 58);
  EXPECT_FLOAT_EQ(view().farClip, 700);
  EXPECT_FLOAT_EQ(env().fogStart, 150);
  EXPECT_FLOAT_EQ(env().fogEnd, 600);
  EXPECT_EQ(look().sensitivity, (engine::Vec2{2, 2}));
  EXPECT_FALSE(obj("Canvas/gameScenario/Sticks")->activeSelf());
  EXPECT_FLOAT_EQ(rect("Canvas/gameScenario/Buttons/Race").sizeDelta.x, 112);
}

// The ride's menu with its pause panel, its loading panel and the fuel timer.
const char* kPauseScene = R"({"objects": [
  {"name": "Ride", "components": [
    {"type": "GameManager", "loadingPanel": "Loading"},
    {"type": "TimerReduce", "timeLeft": 100, "menu": "Empty"},
    {"type": "FocusPause", "gameManager": "Ride", "pausePanel": "Pause", "reason": "Pause/Reason"}]},
  {"name": "Pause", "active": false, "components": [{"type": "ObjectSwitch"}], "children": [
    {"name": "Reason", "components": [{"type": "Text"}]}]},
  {"name": "Empty", "active": false},
  {"name": "Loading"}]})";

class FocusPauseTest : public GameFixture {
 protected:
  void load() {
    loadSceneJson(kPauseScene);
    // The components get their first frames before a test sends events or reads the clock.
    frames(2);
  }
  // Also read while the panel is hidden, to see that the line has been cleared.
  std::string reason() { return obj("Pause/Reason")->getComponent<engine::Text>()->text; }
  float timeScale() { return eng().time().timeScale(); }
  game::GameManager& menu() { return *obj("Ride")->getComponent<game::GameManager>(); }
};

TEST_F(FocusPauseTest, LosingTheFocusOrTheControllerPausesAsThePauseButtonDoesAndNothingResumes) {
  load();
  engine::Input& in = eng().input();
  struct Case {
    const char* what;
    // Only queues the events; they take effect in the frame the test runs afterwards.
    std::function<void()> away;
    const char* why;
  };
  const Case cases[] = {
      {"focus", [&] { in.queueFocus(false); }, "Paused because the window lost focus"},
      {"controller",
       [&] {
         // Both events wait for the same frame, so a controller that comes and goes within one
         // frame must still pause the ride.
         in.queueGamepadConnected(true);
         in.queueGamepadConnected(false);
       },
       "Paused because the controller was unplugged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.away();
    frames(1);
    EXPECT_EQ(timeScale(), 0);
    EXPECT_EQ(eng().listenerVolume(), 0);
    EXPECT_TRUE(obj("Pause")->activeSelf());
    EXPECT_EQ(reason(), c.why);
    EXPECT_TRUE(logged(c.why));
    // The cause is gone and 30 frames pass, yet the clock must stay at 0.
    in.queueFocus(true);
    frames(30);
    EXPECT_EQ(timeScale(), 0) << "it never resumes by itself";
    // Resume as the panel's button does; the line goes with the panel.
    menu().Pause(false);
    // Resuming the clock and hiding the panel are separate calls. Together they also restore the
    // running state that the next case starts from.
    obj("Pause")->setActive(false);
    frames(1);
    EXPECT_EQ(reason(), "");
  }
  // The pause button's pause says nothing of the focus.
  menu().Pause(true);
  obj("Pause")->setActive(true);
  frames(1);
  EXPECT_EQ(reason(), "");
  // The clock already stands at 0, so this loss of focus must not write a reason over the player's
  // own pause.
  in.queueFocus(false);
  frames(1);
  EXPECT_EQ(reason(), "") << "paused already";
}

TEST_F(FocusPauseTest, AnEmptyTankOrALeavingRideIsLeftAlone) {
  load();
  // Leaves so little time that the 12 frames below use it up.
  obj("Ride")->getComponent<game::TimerReduce>()->timeLeft = 0.05f;
  frames(12);  // the tank runs dry, and the game clock stops
  // The rest depends on a clock stopped by the empty tank, so the test ends here if that did not
  // happen.
  ASSERT_EQ(timeScale(), 0);
  ASSERT_TRUE(obj("Empty")->activeSelf());
  eng().input().queueFocus(false);
  frames(2);
  EXPECT_FALSE(obj("Pause")->activeSelf());
  // The focus was lost while the tank was empty; that loss must not be kept and turned into a
  // pause once the clock runs again.
  obj("Ride")->getComponent<game::TimerReduce>()->Refill();
  frames(2);
  EXPECT_EQ(timeScale(), 1) << "the refill alone resumes it, and nothing pauses it afterwards";
  EXPECT_FALSE(obj("Pause")->activeSelf());

  // On its way out the ride's clock must run to the load.
  writeSceneFile("Menu", R"({"objects": [{"name": "M"}]})");
  menu().MainMenuButton("MainMenu");
  // Lets the departure get under way before the focus is lost.
  frames(1);
  eng().input().queueFocus(false);
  frames(1);
  EXPECT_EQ(timeScale(), 1);
  EXPECT_FALSE(obj("Pause")->activeSelf());
}

}  // namespace

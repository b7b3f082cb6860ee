// The options screen as shipped: its values shown from the preferences and changed through its
// controls, a key or a button put in a slot with the exchange and the warning on a clash, and
// the back key that cancels the wait, then closes the screen.

#include "game/options/options_screen.h"

#include <gmock/gmock.h>

#include "engine/audio/audio_system.h"
#include "engine/ui/ui_system.h"
#include "game/game_fixture.h"
#include "game/options/preferences_service.h"

namespace {

using game::Preferences;
using testing_support::GameFixture;

// Loads the shipped options screen prefab over a real preferences service and works it through its
// buttons, sliders, dropdowns and queued input. Opening the screen or showing a page fills the
// controls from the preferences; a changed control writes to the preferences, which put the value
// in force at once. Clicking a slot starts a wait, with the slot's name in waitingFor, and the
// next suitable key or button ends it. Input is only seen when a frame runs, so each queued press
// needs one before its effect can be checked.
class OptionsScreenTest : public GameFixture {
 protected:
  OptionsScreenTest() {
    prefs = &eng().addSystem(std::make_unique<game::PreferencesService>(eng(), std::filesystem::path()));
    prefs->load();
    useShippedPrefabs({"options_screen"});
    loadSceneJson(R"({"objects": [{"prefab": "options_screen"}]})");
    // The screen is looked up only after the scene has had its first frame.
    frames(1);
    screen = obj("OptionsScreen")->getComponent<game::OptionsScreen>();
  }
  engine::Object* at(const std::string& path) { return obj("OptionsScreen/" + path); }
  std::string text(const std::string& path) { return at(path)->getComponent<engine::Text>()->text; }
  void click(const std::string& path) { at(path)->getComponent<engine::Button>()->click(); }
  // Press and release get a frame each, so the screen sees the key go down and then up, as with a
  // real tap.
  void tapKey(const char* k) {
    eng().input().queueKey(k, true);
    frames(1);
    eng().input().queueKey(k, false);
    frames(1);
  }
  game::PreferencesService* prefs = nullptr;
  game::OptionsScreen* screen = nullptr;
};

TEST_F(OptionsScreenTest, ItShowsTheOptionsInForceAndItsControlsChangeThem) {
  // Changed while the screen is closed, so the right values below show that opening reads the
  // preferences afresh.
  prefs->update([](Preferences& p) {
    p.musicVolume = 35;
    p.cameraPreset = game::CameraPreset::Far;
    p.vsync = false;
    p.frameRateCap = 60;
  });
  ASSERT_FALSE(at("")->activeSelf());
  screen->Open();
  frames(1);
  EXPECT_EQ(screen->page, "Sound");
  EXPECT_EQ(at("Pages/Sound/Music/Slider")->getComponent<engine::Slider>()->value(), 35);
  EXPECT_EQ(text("Pages/Sound/Music/Slider/Value"), "35 %");
  EXPECT_FALSE(at("Pages/Keys")->activeSelf());
  screen->ShowPage("Camera");
  EXPECT_FALSE(at("Pages/Sound")->activeSelf());
  EXPECT_EQ(text("Pages/Camera/Distance/Dropdown/Caption"), "FAR");
  screen->ShowPage("Picture");
  EXPECT_EQ(text("Pages/Picture/FrameRate/Dropdown/Caption"), "60 FPS");

  // Through the controls, as a finger, a key or a script would.
  at("Pages/Picture/FrameRate/Dropdown")->getComponent<engine::Dropdown>()->setValue(0);
  at("Pages/Picture/ViewDistance/Slider")->getComponent<engine::Slider>()->setValue(400);
  at("Pages/Picture/Shadows/Dropdown")->getComponent<engine::Dropdown>()->setValue(0);
  screen->ShowPage("Sound");
  at("Pages/Sound/Effects/Slider")->getComponent<engine::Slider>()->setValue(20);
  const Preferences& p = prefs->prefs();
  // The first entry of the frame rate list sets two options: vsync comes on and the cap of 60 goes
  // to 0.
  EXPECT_TRUE(p.vsync);
  EXPECT_EQ(p.frameRateCap, 0);
  EXPECT_EQ(p.viewDistance, 400);
  EXPECT_FALSE(p.shadows);
  EXPECT_EQ(p.effectsVolume, 20);
  // The slider's 20 is a percentage and the bus takes a fraction: 20 / 100 = 0.2.
  EXPECT_FLOAT_EQ(eng().system<engine::AudioSystem>()->busVolume(engine::AudioBus::Effects), 0.2f) << "heard at once";
  EXPECT_FALSE(eng().device().graphics().shadows);
  click("Back");
  EXPECT_FALSE(at("")->activeSelf());
}

TEST_F(OptionsScreenTest, AKeyGoesInTheSlotAndTheSlotThatHadItGetsTheOldOneWithAWarning) {
  screen->Open();
  click("KeysTab");
  EXPECT_EQ(text("Pages/Keys/Row1/Slot/Label"), "W");
  EXPECT_EQ(text("Pages/Keys/Row1/Slot2/Label"), "\u2191");
  EXPECT_EQ(text("Pages/Keys/Row15/Slot/Label"), "R");
  click("Pages/Keys/Row1/Slot");
  // This is the slot's name, which stays "w" whatever key the slot holds; the label shows the key.
  EXPECT_EQ(screen->waitingFor, "w");
  EXPECT_EQ(text("Pages/Keys/Row1/Slot/Label"), "?");
  EXPECT_EQ(text("Prompt"), "Press a key for Throttle (Esc cancels)");
  // With navigation left on, an arrow or Enter meant for the slot would also move the focus or
  // press a button.
  EXPECT_FALSE(obj("OptionsScreen")->getComponent<engine::FocusScope>()->navigate) << "the keys are the wait's";
  tapKey("r");
  EXPECT_EQ(screen->waitingFor, "");
  EXPECT_EQ(text("Pages/Keys/Row1/Slot/Label"), "R");
  EXPECT_EQ(text("Pages/Keys/Row15/Slot/Label"), "W");
  // The warning names the other action and the key it got in exchange, so neither action ends up
  // without a key.
  EXPECT_EQ(text("Warning"), "R was the key of Restart the engine, which now takes W");
  EXPECT_EQ(text("Prompt"), "");
  EXPECT_TRUE(obj("OptionsScreen")->getComponent<engine::FocusScope>()->navigate);

  // In force at once: R throttles (the name "w" every reader asks for), W restarts the engine.
  engine::Input& in = eng().input();
  in.queueKey("r", true);
  frames(1);
  EXPECT_TRUE(in.key("w"));
  // R is held down, yet "r" reads false: that name now belongs to the slot whose key is W.
  EXPECT_FALSE(in.key("r"));
  in.queueKey("r", false);
  in.queueKey("w", true);
  frames(1);
  EXPECT_TRUE(in.key("r"));
  in.queueKey("w", false);
  frames(1);

  // A free key takes nothing from anyone; the fullscreen key is refused and the wait goes on.
  click("Pages/Keys/Row9/Slot");
  tapKey("f11");
  // A refused key changes no slot and leaves the wait open, so the next tap can still answer it.
  EXPECT_EQ(screen->waitingFor, "right shift");
  EXPECT_EQ(text("Warning"), "F11 keeps its own job; pick another key");
  tapKey("k");
  // K was in no slot, so there is no exchange, and the refusal's warning is cleared.
  EXPECT_EQ(prefs->prefs().keys.at("right shift"), "k");
  EXPECT_EQ(text("Warning"), "");

  click("Pages/Keys/Reset");
  // The reset undoes both the exchange of R and W and the K given to this slot.
  EXPECT_EQ(prefs->prefs().keys, Preferences().keys);
  EXPECT_EQ(text("Pages/Keys/Row1/Slot/Label"), "W");
}

TEST_F(OptionsScreenTest, AControllerButtonGoesInItsSlotAndTheKeyThatStartedTheWaitIsNotTaken) {
  screen->Open();
  screen->ShowPage("Controller");
  EXPECT_EQ(text("Pages/Controller/Row6/Slot2/Label"), "RB");
  EXPECT_EQ(text("Pages/Controller/Row5/Slot/Label"), "\u2014") << "the front brake has only its trigger";
  // Started from the keyboard: the Enter that pressed the slot's button is no answer.
  eng().system<engine::UiSystem>()->setFocus(at("Pages/Controller/Row1/Slot"));
  // The Enter tap spans two frames, so the wait begins while the key is still down and must
  // outlast its release.
  tapKey("return");
  EXPECT_EQ(screen->waitingFor, "race");
  // Idle frames don't end the wait either.
  frames(3);
  EXPECT_EQ(screen->waitingFor, "race");
  eng().input().queuePadButton("y", true);
  frames(1);
  eng().input().queuePadButton("y", false);
  frames(1);
  EXPECT_EQ(prefs->prefs().pad.at("race"), "y");
  // "race" had A and Wheelie had Y: buttons change places by the same rule as keys.
  EXPECT_EQ(prefs->prefs().pad.at("Wheelie"), "a");
  EXPECT_EQ(text("Warning"), "Y was the button of Wheelie, which now takes A");
  // The input system has the new binding already, with no save or restart in between.
  EXPECT_THAT(eng().input().padBindings(), testing::Contains(engine::Input::PadBinding{"y", "race", false}));
}

TEST_F(OptionsScreenTest, TheBackKeyCancelsTheWaitThenClosesTheScreen) {
  screen->Open();
  screen->ShowPage("Keys");
  click("Pages/Keys/Row2/Slot");
  tapKey("escape");
  // One press does one job: the Escape that ended the wait must not close the screen as well.
  EXPECT_TRUE(at("")->activeSelf());
  EXPECT_EQ(screen->waitingFor, "");
  // Cancelling leaves the slot with the key it had before.
  EXPECT_EQ(prefs->prefs().keys.at("s"), "s");
  EXPECT_EQ(text("Pages/Keys/Row2/Slot/Label"), "S");
  // A press of the pointer anywhere gives up waiting too.
  click("Pages/Keys/Row2/Slot");
  eng().input().queuePointerButton(0, true, {5, 5});
  frames(1);
  // The press alone ends the wait, before the pointer is released.
  EXPECT_EQ(screen->waitingFor, "");
  eng().input().queuePointerButton(0, false, {5, 5});
  frames(1);
  // With no wait open, the same key now closes the screen.
  tapKey("escape");
  EXPECT_FALSE(at("")->activeSelf());
  screen->Open();
  EXPECT_EQ(screen->page, "Keys") << "it opens where it was left";
}

}  // namespace

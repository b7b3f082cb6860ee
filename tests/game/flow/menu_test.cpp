// The splash, the main menu and its exit dialog against the fake ad and house-ad services.

#include <gmock/gmock.h>

#include "engine/audio/audio_source.h"
#include "engine/core/progress_store.h"
#include "game/flow/main_menu_manager.h"
#include "game/flow/menu_appear.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

// Runs the menu scene's two components, both on "Control", by stepping frames, queuing keys and
// calling their button handlers directly. The results are read from the objects' active flags, the
// listener volume, the log and the counters of the fake services. Each test loads the scene before
// using menu() or exitDialog(), because both look "Control" up in the loaded scene and dereference
// the result.
const char* kMenu = R"({"objects": [
  {"name": "MainSound", "components": [{"type": "AudioSource", "volume": 0.3}]},
  {"name": "Click", "components": [{"type": "AudioSource", "playOnCreate": false}]},
  {"name": "Control", "components": [
    {"type": "MainMenuManager", "menu": "Loading", "privcy_options": "Privacy", "PlayButtonSound": "Click"},
    {"type": "MenuAppear", "menu": "Exit", "bundleId": "com.tarnwick.torquetown"}]},
  {"name": "Loading", "active": false},
  {"name": "Privacy"},
  {"name": "Exit"}]})";

class MenuTest : public GameFixture {
 protected:
  game::MainMenuManager& menu() { return *obj("Control")->getComponent<game::MainMenuManager>(); }
  game::MenuAppear& exitDialog() { return *obj("Control")->getComponent<game::MenuAppear>(); }
};

TEST_F(MenuTest, CreationKeepsTheScreenOnAsksForAnAdAndFindsTheMainSound) {
  loadSceneJson(kMenu);
  EXPECT_EQ(eng().device().sleepTimeout(), engine::Device::kNeverSleep);
  EXPECT_EQ(services.ads.requests, 1);
  EXPECT_EQ(menu().MainSound.get(), obj("MainSound")->getComponent<engine::AudioSource>());
  // The scene file gives MainSound a volume of 0.3, so reading 1 after one frame shows that the
  // menu sets the level itself.
  frames(1);
  EXPECT_FLOAT_EQ(menu().MainSound->volume, 1);
  EXPECT_FALSE(obj("Click")->getComponent<engine::AudioSource>()->enabled());
  // A ready interstitial is kept rather than replaced.
  services.ads.ready = true;
  // The count carries on from the first load, so a second request here would make it 2.
  loadSceneJson(kMenu, "Again");
  EXPECT_EQ(services.ads.requests, 1);
}

TEST_F(MenuTest, ThePrivacyButtonShowsOnlyWhenTheConsentModuleRequiresIt) {
  using P = game::ConsentModule::PrivacyOptions;
  struct Case {
    P status;
    bool shown;
    const char* line;
  };
  const Case cases[] = {
      {P::Required, true, "Privacy Button On >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> "},
      {P::NotRequired, false, "Privacy Button Off >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> "},
      {P::Unknown, false, "Privacy Button Off >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> "},
  };
  int n = 0;
  for (const auto& c : cases) {
    services.consent.status = c.status;
    // Two of the cases expect the same "Off" line; without clearing, the line logged for
    // NotRequired would also satisfy Unknown.
    eng().log().clearCaptured();
    loadSceneJson(kMenu, "Menu" + std::to_string(n++));
    frames(1);
    // "Privacy" is active in the scene file, so the two false cases pass only if the menu switches
    // it off.
    EXPECT_EQ(obj("Privacy")->activeSelf(), c.shown);
    EXPECT_TRUE(logged(c.line));
  }
  services.consent.formError = "form unavailable";
  menu().ShowPrivacyOptionsForm();
  EXPECT_TRUE(logged("Showing privacy options form."));
  EXPECT_TRUE(logged("Error showing privacy options form with error: form unavailable"));
}

TEST_F(MenuTest, TheRideButtonLeavesForTheGarageAfterTwoSecondsAndOnlyExactTextsAct) {
  // The delayed change of scene needs a file to load under this name.
  writeSceneFile("Selection", R"({"objects": []})");
  loadSceneJson(kMenu);
  frames(1);
  // Near misses: wrong case, a trailing space, a lower-case word and an empty text.
  for (const char* t : {"environment", "Environment ", "moregames", ""}) menu().MainMenuButton(t);
  // Three seconds outlast the two-second delay, so a departure started by one of these texts would
  // have happened by now.
  runSeconds(3);
  EXPECT_EQ(eng().activeScene()->name(), "Test");
  EXPECT_TRUE(eng().device().openedUrls().empty());
  services.ads.ready = true;
  menu().MainMenuButton("Environment");
  EXPECT_EQ(services.ads.shows, 1);
  EXPECT_TRUE(logged("AdLoad****************"));
  EXPECT_FLOAT_EQ(menu().MainSound->volume, 0.1f);
  EXPECT_TRUE(obj("Loading")->activeSelf());
  // 1.9 s and then 0.2 s more put the checks at about 1.9 s and 2.1 s, on either side of the
  // delay.
  runSeconds(1.9f);
  EXPECT_EQ(eng().activeScene()->name(), "Test");
  runSeconds(0.2f);
  EXPECT_EQ(eng().activeScene()->name(), "Selection");
}

TEST_F(MenuTest, BackTwiceOpensTheDialogOnceAndRotatesTheBannersTwice) {
  loadSceneJson(kMenu);
  frames(1);
  EXPECT_FALSE(obj("Exit")->activeSelf());
  // The release between the presses makes the second one a new key press instead of a key still
  // held. Both presses reset the house ads, but the dialog stays open after the second instead of
  // toggling shut.
  for (int i = 0; i < 2; ++i) {
    eng().input().queueKey("escape", true);
    frames(1);
    eng().input().queueKey("escape", false);
    frames(1);
  }
  EXPECT_TRUE(obj("Exit")->activeSelf());
  EXPECT_EQ(eng().listenerVolume(), 0);
  EXPECT_EQ(services.houseAds.resets, 2);
  // Rating gives the sound back but leaves the dialog up; only the Nobutton call further down
  // closes it. The id at the end of the opened address is the scene's bundleId.
  exitDialog().RateUrl();
  EXPECT_EQ(eng().listenerVolume(), 1);
  EXPECT_TRUE(obj("Exit")->activeSelf());
  EXPECT_THAT(eng().device().openedUrls(),
              testing::ElementsAre("https://apps.tarnwick.example/store/apps/details?id=com.tarnwick.torquetown"));
  exitDialog().Nobutton();
  EXPECT_FALSE(obj("Exit")->activeSelf());
}

}  // namespace

// The ride scene's bike choice and its menu actions.

#include <gmock/gmock.h>

#include "engine/core/progress_store.h"
#include "game/flow/data_implementer.h"
#include "game/flow/game_manager.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

// Seven bikes, a wheel button (the scene leaves it on) and a menu with a loading panel.
const char* kRide = R"({"objects": [
  {"name": "Chooser", "components": [{"type": "DataImplementer", "MainCar": "Bikes/B1", "PlayerCar1": "Bikes/B2",
    "PlayerCar2": "Bikes/B3", "PlayerCar3": "Bikes/B4", "PlayerCar4": "Bikes/B5", "PlayerCar5": "Bikes/B6",
    "PlayerCar6": "Bikes/B7", "WheelButton": "Wheel"}]},
  {"name": "Bikes", "children": [
    {"name": "B1"}, {"name": "B2", "active": false}, {"name": "B3", "active": false}, {"name": "B4", "active": false},
    {"name": "B5", "active": false}, {"name": "B6", "active": false}, {"name": "B7", "active": false}]},
  {"name": "Wheel"},
  {"name": "Menu", "components": [{"type": "GameManager", "loadingPanel": "Loading"}]},
  {"name": "Loading"}]})";

// Loads the ride scene and reads back which of its seven bikes are switched on. The bikes are
// looked up by path, which also reaches inactive objects.
class RideControlTest : public GameFixture {
 protected:
  // Element 0 stands for B1 and element 6 for B7, so a stored 3 should give true at index 2 only.
  // Comparing the whole vector also catches a second bike left on.
  std::vector<bool> bikesOn() {
    std::vector<bool> on;
    for (int i = 1; i <= 7; ++i) on.push_back(obj("Bikes/B" + std::to_string(i))->activeSelf());
    return on;
  }
};

TEST_F(RideControlTest, StoredBikeNumberSwitchesExactlyOneBikeAndBikeTwoHidesTheWheelButton) {
  struct Case {
    int carNo;  // 0: nothing stored
    std::vector<bool> on;
    bool wheel;
  };
  // Numbers outside 1 to 7 fall back to the first bike. The case with nothing stored has to come
  // first, since the store keeps its value from one pass to the next.
  const Case cases[] = {
      {0, {true, false, false, false, false, false, false}, true},
      {1, {true, false, false, false, false, false, false}, true},
      {2, {false, true, false, false, false, false, false}, false},
      {3, {false, false, true, false, false, false, false}, true},
      {7, {false, false, false, false, false, false, true}, true},
      {8, {true, false, false, false, false, false, false}, true},
      {-1, {true, false, false, false, false, false, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("CarNo " + std::to_string(c.carNo));
    if (c.carNo != 0) eng().store().setInt("CarNo", c.carNo);
    // Adding 10 gives each case its own scene name without a minus sign: -1 loads as "Ride9" and 8
    // as "Ride18".
    loadSceneJson(kRide, "Ride" + std::to_string(c.carNo + 10));
    // No frame has run yet, so the choice must already be made while the scene loads.
    EXPECT_EQ(bikesOn(), c.on);
    EXPECT_EQ(obj("Wheel")->activeSelf(), c.wheel);
    // carSelect keeps the number as stored, even where the first bike stands in: 8 stays 8 and -1
    // stays -1.
    EXPECT_EQ(obj("Chooser")->getComponent<game::DataImplementer>()->carSelect, c.carNo);
  }
}

TEST_F(RideControlTest, SwitchedOffBikesAreNeverCreatedAndTheChosenOneIsFoundOnStart) {
  // Has to be stored before the load, because the bike is chosen during it.
  eng().store().setInt("CarNo", 4);
  loadSceneJson(kRide);
  frames(1);
  EXPECT_EQ(eng().find("B4"), obj("Bikes/B4"));
  // A search by bare name passes over inactive objects. B1 is active in the scene file, so finding
  // nothing shows that choosing bike 4 switched it off.
  EXPECT_EQ(eng().find("B1"), nullptr);
}

TEST_F(RideControlTest, PauseFreezesAndMutesAndMainMenuStillLeavesTwoSecondsLaterAtNormalSpeed) {
  writeSceneFile("Menu", R"({"objects": [{"name": "M"}]})");
  loadSceneJson(kRide, "GamePlay");
  frames(1);
  // The scene file leaves the panel on; the menu has hidden it by the end of the first frame.
  EXPECT_FALSE(obj("Loading")->activeSelf());
  auto* gm = obj("Menu")->getComponent<game::GameManager>();
  // An odd level on purpose: ending the pause sets the volume to 1 and does not bring back 0.4.
  eng().setListenerVolume(0.4f);
  gm->Pause(true);
  EXPECT_EQ(eng().time().timeScale(), 0);
  EXPECT_EQ(eng().listenerVolume(), 0);
  gm->Pause(false);
  EXPECT_EQ(eng().time().timeScale(), 1);
  EXPECT_EQ(eng().listenerVolume(), 1);

  // Pausing again makes the button undo the pause itself. Time scale and volume are back at 1 as
  // soon as the call returns, before the two-second wait begins to run.
  gm->Pause(true);
  gm->MainMenuButton("MainMenu");
  EXPECT_EQ(eng().time().timeScale(), 1);
  EXPECT_EQ(eng().listenerVolume(), 1);
  EXPECT_TRUE(obj("Loading")->activeSelf());
  // Checks at about 1.9 s and 2.1 s bracket the two-second delay.
  runSeconds(1.9f);
  EXPECT_EQ(eng().activeScene()->name(), "GamePlay");
  runSeconds(0.2f);
  EXPECT_EQ(eng().activeScene()->name(), "Menu");
}

TEST_F(RideControlTest, RestartReloadsTheRideAtOnceShowingAReadyInterstitial) {
  loadSceneJson(kRide, "GamePlay");
  frames(1);
  services.ads.ready = true;
  obj("Menu")->getComponent<game::GameManager>()->Pause(true);
  obj("Menu")->getComponent<game::GameManager>()->MainMenuButton("Restart");
  // One frame is enough for the reload, unlike "MainMenu", which waits two seconds.
  frames(1);
  EXPECT_EQ(services.ads.shows, 1);
  EXPECT_TRUE(logged("Ad Showwwwwwwwwwwwwwww Restartttttt"));
  EXPECT_EQ(eng().activeScene()->buildIndex(), 3);
  // The time scale belongs to the engine and outlives the scene, so the pause set in the old ride
  // still holds for this one frame.
  EXPECT_EQ(eng().time().timeScale(), 0) << "the new scene's menu restores speed on start";
  frames(1);
  EXPECT_EQ(eng().time().timeScale(), 1);
  EXPECT_FALSE(obj("Loading")->activeSelf());
}

TEST_F(RideControlTest, ButtonTextsAreComparedExactly) {
  loadSceneJson(kRide, "GamePlay");
  frames(1);
  auto* gm = obj("Menu")->getComponent<game::GameManager>();
  // Each text differs from a real one by case or a trailing space, or is empty; "Gameplay" is
  // close to the scene's own name.
  for (const char* text : {"mainmenu", "MainMenu ", "restart", "Gameplay", ""}) gm->MainMenuButton(text);
  // Longer than the two-second delay, so a wrongly accepted "MainMenu" would have left the scene
  // by now.
  runSeconds(3);
  EXPECT_EQ(eng().activeScene()->name(), "GamePlay");
  EXPECT_FALSE(obj("Loading")->activeSelf());
  EXPECT_FALSE(logged("Ad Showwwwwwwwwwwwwwww Restartttttt"));
}

}  // namespace

// The autopilot riding a real bike through the virtual buttons: off until engaged, along a street
// to a stop, towards a waypoint off to the side, and back on the wheels when stuck on its side.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/rigid_body.h"
#include "game/bike/autopilot.h"
#include "game/bike/bike_controller.h"
#include "game/game_fixture.h"

namespace {

using testing_support::GameFixture;

class RideAutopilotTest : public GameFixture {
 protected:
  // The free bike at the south end of a long flat street, heading north (+z).
  void loadRide(const std::string& pilotFields = "") {
    useShippedPrefabs({"bike_naked", "bike_wheel"});
    loadSceneJson(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 150], "scale": [80, 1, 400], "components": [{"type": "BoxCollider"}]},
      {"name": "Esp"},
      {"prefab": "bike_naked", "name": "Bike", "position": [0, 0.8, 0], "set": {"BikeController.EspText": "/Esp"}},
      {"name": "gameScenario", "components": [{"type": "controlHub"}, {"type": "keyboardControls"},
        {"type": "Autopilot")" +
                  pilotFields + R"(}]}]})");
    pilot = obj("gameScenario")->getComponent<game::Autopilot>();
    bike = obj("Bike")->getComponent<game::BikeController>();
    ASSERT_TRUE(pilot && bike);
  }
  // Runs, noting the fastest speed seen.
  void ride(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      frames(1);
      fastest = std::max(fastest, bike->bikeSpeed);
    }
  }
  engine::Vec3 at() const { return bike->transform().position(); }
  float lean() const {
    const float z = bike->transform().localEulerAngles().z;
    return std::min(z, 360 - z);
  }
  game::Autopilot* pilot = nullptr;
  game::BikeController* bike = nullptr;
  float fastest = 0;
};

TEST_F(RideAutopilotTest, HoldsNoButtonUntilEngaged) {
  ASSERT_NO_FATAL_FAILURE(loadRide());
  ride(2);
  EXPECT_FALSE(pilot->engaged);
  for (const char* b : {"race", "backward", "left", "right", "Reset"}) EXPECT_FALSE(eng().input().buttonHeld(b)) << b;
  EXPECT_LT(bike->bikeSpeed, 1);
}

TEST_F(RideAutopilotTest, RidesTheStreetAheadAtCruiseAndStopsAtItsEnd) {
  ASSERT_NO_FATAL_FAILURE(loadRide(R"(, "straightLength": 120, "cruiseKmh": 45)"));
  ride(1);
  pilot->engaged = true;
  ride(25);
  EXPECT_TRUE(pilot->finished);
  EXPECT_GT(fastest, 40);
  EXPECT_LT(fastest, 52);
  EXPECT_LT(bike->bikeSpeed, 1);
  EXPECT_NEAR(at().z, 120, 15);
  EXPECT_NEAR(at().x, 0, 2);
  EXPECT_FALSE(bike->isReverseOn) << "it let go of the brake before the bike stood";
  for (const char* b : {"race", "backward", "left", "right"}) EXPECT_FALSE(eng().input().buttonHeld(b)) << b;
}

TEST_F(RideAutopilotTest, SteersTowardsAWaypointOffToTheSide) {
  ASSERT_NO_FATAL_FAILURE(loadRide(R"(, "waypoints": [[0, 0, 40], [25, 0, 70]], "cruiseKmh": 35, "cornerKmh": 18)"));
  ride(1);
  pilot->engaged = true;
  ride(25);
  EXPECT_TRUE(pilot->finished);
  EXPECT_LT(std::hypot(at().x - 25, at().z - 70), 12) << at().x << ", " << at().z;
  EXPECT_LT(bike->bikeSpeed, 1);
}

TEST_F(RideAutopilotTest, PutsABikeStuckOnItsSideBackOnItsWheels) {
  ASSERT_NO_FATAL_FAILURE(loadRide());
  ride(1.5f);
  pilot->engaged = true;
  // On its side and held there (a bike lying free rights itself: its centre of mass hangs low).
  auto* body = obj("Bike")->getComponent<engine::RigidBody>();
  body->setKinematic(true);
  bike->transform().rotateAround(at(), bike->transform().forward(), 85);
  ride(0.5f);
  EXPECT_GT(lean(), 80);
  ride(1.5f);
  EXPECT_LT(lean(), 1);
}

}  // namespace

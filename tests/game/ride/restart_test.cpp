// Restart zones: the ride comes back at once from its start, without an ad, and the keys taken
// before stay counted.

#include "game/ride/restart.h"

#include <gtest/gtest.h>

#include "game/ride/ride_fixture.h"

namespace {

using engine::Vec3;
using testing_support::RideFixture;
using testing_support::volume;

class RestartTest : public RideFixture {};

TEST_F(RestartTest, AZoneReloadsTheRideAtOnceWithoutAnAdAndTheKeysStay) {
  services.ads.ready = true;
  loadRide(volume("Key1", "Key", 100, 0.5f, 0) + volume("DeadEnd", "Restart", 200, 0.5f, 0));
  step();
  moveBike({100, 0.5f, 0});
  step(2);
  ASSERT_EQ(obj("Key1"), nullptr);
  moveBike({200, 0.5f, 0});
  step();
  EXPECT_EQ(eng().activeScene()->name(), "GamePlay");
  EXPECT_NE(obj("Key1"), nullptr) << "a new ride brings the keys back";
  EXPECT_EQ(bikeAt(), Vec3(0, 0.5f, 0));
  EXPECT_EQ(services.ads.shows, 0);
  step();
  EXPECT_EQ(text("Hud/Keys"), ":  1");
  moveBike({100, 0.5f, 0});
  step();
  EXPECT_EQ(eng().store().getInt("KeysCollected"), 2);
}

}  // namespace

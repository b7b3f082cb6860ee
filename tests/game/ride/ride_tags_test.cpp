// The ride's pickups and hazards answer only to their exact tags.

#include <gtest/gtest.h>

#include "game/ride/ride_fixture.h"

namespace {

using engine::Vec3;
using testing_support::RideFixture;
using testing_support::volume;

class RideTagsTest : public RideFixture {};

TEST_F(RideTagsTest, TagsThatDifferOnlyInCaseDoNothing) {
  loadRide(volume("A", "key", 100, 0.5f, 0) + volume("B", "boost", 200, 0.5f, 0) + volume("C", "WATER", 300, 0.5f, 0) +
           volume("D", "restart", 400, 0.5f, 0) + volume("E", "street", 500, 0.5f, 0) +
           R"(, {"name": "F", "tag": "repair", "position": [603, 0.5, 0], "components": [{"type": "BoxCollider",
                  "size": [2, 4, 4]}]})");
  step(2);
  keys().Keys = 7;  // a reload would start from the store again
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) {
    moveBike({x, 0.5f, 0});
    step(3);
  }
  moveBike({500, 0.5f, 0});  // a take-off into a volume that is no street
  step(3);
  EXPECT_FALSE(mission().stay);
  moveBike({600, 0.5f, 0});
  body().setVelocity({10, 0, 0});
  step(30);

  EXPECT_NE(obj("A"), nullptr) << "the key is still there";
  EXPECT_FALSE(eng().store().find("KeysCollected"));
  EXPECT_FALSE(logged("Booossssssssssssstttttttttttttt"));
  EXPECT_TRUE(respawn().F1);
  EXPECT_FALSE(shown("Hud/Respawn"));
  EXPECT_EQ(keys().Keys, 7) << "the ride was not reloaded";
  EXPECT_FALSE(damage().repair);
  EXPECT_LT(bikeAt().x, 603) << "stopped by the object, not moved to the forecourt";
  EXPECT_GT(bikeAt().x, 590);
  EXPECT_FALSE(mission().stay);
}

}  // namespace

// Water: the respawn's three stages, a second contact while it runs, the spawn point drawn, and
// the jump measure left off afterwards.

#include "game/ride/respawn.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/ride/ride_fixture.h"

namespace {

using engine::Vec3;
using testing_support::RideFixture;
using testing_support::volume;

class RespawnTest : public RideFixture {
 protected:
  Vec3 spawnPoint(int i) { return obj("Spawns/S" + std::to_string(i))->transform().position(); }
};

TEST_F(RespawnTest, WaterHoldsTheCameraFreezesTheBikeAndPutsItAtTheSpawnPointDrawnOnce) {
  constexpr uint64_t kSeed = 11;
  engine::Random expected(kSeed);
  const int first = expected.range(0, 4), second = expected.range(0, 4);
  ASSERT_NE(first, second) << "pick a seed whose first two draws differ";
  eng().random().reseed(kSeed);

  loadRide(volume("River", "Water", 100, 0.5f, 0));
  step(2);
  EXPECT_TRUE(respawn().F1);
  EXPECT_FALSE(shown("Hud/Respawn"));
  EXPECT_FALSE(shown("Splash"));
  EXPECT_EQ(respawn().stayBool.get(), &mission());
  EXPECT_EQ(respawn().camera.get(), &cameraSwitch());

  moveBike({60, 0.5f, 0});  // a take-off: the jump measure runs
  step();
  ASSERT_FALSE(mission().stay);
  moveBike({100, 0.5f, 0});
  body().setVelocity({0, 0, 1});
  step();
  EXPECT_TRUE(shown("Hud/Respawn"));
  EXPECT_TRUE(mission().stay) << "the water stops the jump measure";
  EXPECT_FALSE(respawn().F1);
  EXPECT_TRUE(shown("Splash"));
  EXPECT_FALSE(cameraSwitch().enabled());

  // Out of the water and in again while the respawn runs: the message and the stop again, but no
  // second respawn.
  stepSeconds(0.3f);
  moveBike({100, 0.5f, 50});
  step(2);
  mission().stay = false;
  moveBike({100, 0.5f, 0});
  const float zBefore = bikeAt().z;
  step();
  EXPECT_TRUE(mission().stay);
  EXPECT_FALSE(body().isKinematic());
  stepSeconds(0.3f);
  EXPECT_GT(bikeAt().z, zBefore + 0.25f) << "the bike moves on for the first second";

  stepSeconds(0.5f);  // 1.1 s after the first contact
  EXPECT_FALSE(shown("Splash"));
  EXPECT_TRUE(body().isKinematic());
  EXPECT_TRUE(shown("Hud/Respawn"));
  EXPECT_FALSE(cameraSwitch().enabled());

  stepSeconds(2.0f);  // 3.1 s
  EXPECT_FALSE(shown("Hud/Respawn"));
  EXPECT_EQ(respawn().randomNum, first);
  EXPECT_EQ(bikeAt(), spawnPoint(first));
  EXPECT_FALSE(body().isKinematic());
  EXPECT_TRUE(cameraSwitch().enabled());
  EXPECT_TRUE(respawn().F1);
  step(50);
  EXPECT_TRUE(mission().stay) << "off until the bike next leaves a street volume";
  EXPECT_EQ(bikeAt(), spawnPoint(first)) << "at rest where it was put";

  // The next contact after the end is a new respawn with the next draw.
  moveBike({100, 0.5f, 0});
  step();
  EXPECT_FALSE(respawn().F1);
  stepSeconds(3.1f);
  EXPECT_EQ(respawn().randomNum, second);
  EXPECT_EQ(bikeAt(), spawnPoint(second));
}

TEST_F(RespawnTest, FewerThanFiveSpawnPointsLeaveTheBikeWhereItIsWithAnErrorLine) {
  loadRide(volume("River", "Water", 100, 0.5f, 0));
  respawn().spawnPoints.clear();
  step();
  moveBike({100, 0.5f, 0});
  step();
  stepSeconds(3.1f);
  EXPECT_EQ(bikeAt(), Vec3(100, 0.5f, 0));
  EXPECT_FALSE(body().isKinematic());
  EXPECT_TRUE(cameraSwitch().enabled());
  EXPECT_TRUE(respawn().F1);
  EXPECT_NE(logText().find("E Respawn on /Bike: no spawn point"), std::string::npos) << logText();
}

}  // namespace

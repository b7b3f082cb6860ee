// Keys: the count on a fresh install, one key counted once in the store with its sound, and two
// keys within a second sharing the sound.

#include "game/ride/collecting_point.h"

#include <gtest/gtest.h>

#include "game/ride/ride_fixture.h"

namespace {

using testing_support::RideFixture;
using testing_support::volume;

class CollectingPointTest : public RideFixture {};

TEST_F(CollectingPointTest, AFreshInstallShowsNoKeysAndAKeyIsCountedOnceInTheStore) {
  loadRide(volume("Key1", "Key", 100, 0.5f, 0));
  step();
  EXPECT_EQ(text("Hud/Keys"), ":  0");
  EXPECT_FALSE(shown("KeySound"));
  EXPECT_FALSE(eng().store().find("KeysCollected"));

  moveBike({100, 0.5f, 0});
  step();
  EXPECT_EQ(eng().store().getInt("KeysCollected"), 1);
  EXPECT_EQ(keys().Keys, 1);
  EXPECT_EQ(text("Hud/Keys"), ":  1");
  EXPECT_TRUE(shown("KeySound"));
  EXPECT_EQ(obj("Key1"), nullptr) << "taken keys go at the end of the frame";

  // Where the key was, nothing is left to take.
  moveBike({0, 0.5f, 0});
  step(2);
  moveBike({100, 0.5f, 0});
  step(2);
  EXPECT_EQ(eng().store().getInt("KeysCollected"), 1);
  stepSeconds(0.8f);
  EXPECT_TRUE(shown("KeySound"));
  stepSeconds(0.2f);
  EXPECT_FALSE(shown("KeySound"));
}

TEST_F(CollectingPointTest, CountsOnFromTheStoredKeysAndTheFirstSoundToEndHidesIt) {
  eng().store().setInt("KeysCollected", 41);
  loadRide(volume("Key1", "Key", 100, 0.5f, 0) + volume("Key2", "Key", 200, 0.5f, 0));
  step();
  EXPECT_EQ(text("Hud/Keys"), ":  41");
  moveBike({100, 0.5f, 0});
  step();
  stepSeconds(0.5f);
  moveBike({200, 0.5f, 0});
  step();
  EXPECT_EQ(eng().store().getInt("KeysCollected"), 43);
  EXPECT_EQ(text("Hud/Keys"), ":  43");
  stepSeconds(0.4f);
  EXPECT_TRUE(shown("KeySound"));
  stepSeconds(0.2f);
  EXPECT_FALSE(shown("KeySound")) << "the first key's second is over";
}

}  // namespace

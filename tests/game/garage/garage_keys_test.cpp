// The two garages keep their own copies of the key count; a purchase in one never puts back keys
// spent in the other, and both pages show the count left.

#include <gtest/gtest.h>

#include "game/garage/garage_fixture.h"

namespace {

using garage_test::GarageFixture;

TEST_F(GarageFixture, APurchaseInOneGarageNeverRestoresKeysSpentInTheOther) {
  const struct {
    const char* first;
    int afterFirst;
    int afterSecond;
  } orders[] = {{"rider first", 30, 15}, {"bike first", 35, 15}};
  for (const auto& o : orders) {
    SCOPED_TRACE(o.first);
    store().setInt("KeysCollected", 50);
    store().setInt("CarUnlock1", 1);
    store().setInt("CharacterUnlock4", 1);
    loadGarage();
    const bool riderFirst = std::string(o.first) == "rider first";
    bikes().SelectCar("Next");          // bike 2, 15 keys
    riders().SelectPlayer("Previous");  // rider 4, 20 keys
    if (riderFirst) riders().BuyCharacter4();
    else bikes().BuyCar1();
    EXPECT_EQ(store().getInt("KeysCollected"), o.afterFirst);
    EXPECT_EQ(keysText("Bikes"), std::to_string(o.afterFirst));
    EXPECT_EQ(keysText("Riders"), std::to_string(o.afterFirst));
    if (riderFirst) bikes().BuyCar1();
    else riders().BuyCharacter4();
    EXPECT_EQ(store().getInt("KeysCollected"), o.afterSecond);
    EXPECT_EQ(keysText("Bikes"), std::to_string(o.afterSecond));
    EXPECT_EQ(keysText("Riders"), std::to_string(o.afterSecond));
    EXPECT_EQ(store().getInt("CarUnlock1"), 0);
    EXPECT_EQ(store().getInt("CharacterUnlock4"), 0);
    // What is left is not enough for a third purchase of 20 in either garage.
    store().setInt("CharacterUnlock4", 1);
    riders().BuyCharacter4();
    EXPECT_TRUE(logged("Insuficcient Moneyyyyyyyyyyyyyyyyy"));
    EXPECT_EQ(store().getInt("KeysCollected"), 15);
  }
}

}  // namespace

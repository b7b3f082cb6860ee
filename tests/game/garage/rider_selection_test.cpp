// The rider garage: paging through the four riders, buying them, and the moves between the bike
// page and the rider page (the panels swap 4 s of game time after a move starts).

#include "game/garage/rider_selection.h"

#include <gtest/gtest.h>

#include "game/garage/garage_fixture.h"

namespace {

using garage_test::GarageFixture;

class RiderSelectionTest : public GarageFixture {
 protected:
  // Returns the number of the one rider that is active, 0 if none is, and -1 for several. Since -1
  // counts as true, a third active rider leaves it at -1, so a comparison with a page number fails
  // for none and for too many alike.
  int riderShown() {
    int shown = 0;
    for (int i = 1; i <= 4; ++i)
      if (on("Podium/Rider" + std::to_string(i))) shown = shown ? -1 : i;
    return shown;
  }
  // Lists in ascending order which of the numbered "Buy" or "Value" objects are active. It starts
  // at 2 because the scene has no such object for rider 1.
  std::vector<int> up(const std::string& what) {
    std::vector<int> list;
    for (int i = 2; i <= 4; ++i)
      if (on("Riders/" + what + std::to_string(i))) list.push_back(i);
    return list;
  }
};

TEST_F(RiderSelectionTest, PagesWrapBothWaysAndOtherTextsStayPut) {
  loadGarage();
  EXPECT_EQ(riders().characterSelected, 1);
  EXPECT_EQ(riderShown(), 1);
  const struct {
    const char* name;
    int to;
  } steps[] = {{"Previous", 4}, {"Next", 1},     {"Next", 2},     {"Next", 3}, {"Next", 4},
               {"Next", 1},     {"Previous", 4}, {"Previous", 3}, {"next", 3}, {"", 3}};
  // The steps build on one another: each starts from the rider the last one left. Matching is
  // exact, so "next" in lower case and an empty text both stay on 3.
  for (const auto& s : steps) {
    riders().SelectPlayer(s.name);
    SCOPED_TRACE(std::string(s.name) + " to " + std::to_string(s.to));
    EXPECT_EQ(riders().characterSelected, s.to);
    EXPECT_EQ(riderShown(), s.to);
  }
}

// Only a stored 0 unlocks. Rider 2 has no stored value and rider 4 holds 2, and both count as
// locked; rider 3 holds 0 and can ride.
TEST_F(RiderSelectionTest, RiderOneIsFreeAndTheOthersAreLockedUnlessTheirKeyHoldsZero) {
  store().setInt("CharacterUnlock3", 0);
  store().setInt("CharacterUnlock4", 2);
  loadGarage();
  EXPECT_EQ(keysText("Riders"), "0");
  EXPECT_FALSE(on("Riders/Lock"));
  EXPECT_TRUE(up("Buy").empty());
  EXPECT_TRUE(up("Value").empty());
  const struct {
    int page;
    bool locked;
  } pages[] = {{2, true}, {3, false}, {4, true}, {1, false}};
  for (const auto& p : pages) {
    riders().SelectPlayer("Next");
    SCOPED_TRACE("rider " + std::to_string(p.page));
    EXPECT_EQ(riders().characterSelected, p.page);
    EXPECT_EQ(on("Riders/Lock"), p.locked);
    EXPECT_EQ(on("Riders/Ride"), !p.locked);
    EXPECT_EQ(up("Buy"), p.locked ? std::vector<int>{p.page} : std::vector<int>{});
    EXPECT_EQ(up("Value"), p.locked ? std::vector<int>{p.page} : std::vector<int>{});
  }
}

TEST_F(RiderSelectionTest, TheExactPriceBuysAndOneKeyLessIsRefusedWithThePanelForTwoSeconds) {
  const struct {
    int rider, price;
    void (game::RiderSelection::*buy)();
  } cases[] = {{2, 10, &game::RiderSelection::BuyCharacter2},
               {3, 15, &game::RiderSelection::BuyCharacter3},
               {4, 20, &game::RiderSelection::BuyCharacter4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("rider " + std::to_string(c.rider));
    const std::string key = "CharacterUnlock" + std::to_string(c.rider);
    store().setInt("KeysCollected", c.price - 1);
    // The garage keeps its own copy of the key count, so the new count is stored before the load.
    loadGarage();
    while (riders().characterSelected != c.rider) riders().SelectPlayer("Next");
    // Earlier cases have logged the same text, so the refusal is counted against the number before
    // the purchase.
    const size_t refusals = logCount("Insuficcient Moneyyyyyyyyyyyyyyyyy");
    (riders().*c.buy)();
    EXPECT_EQ(logCount("Insuficcient Moneyyyyyyyyyyyyyyyyy"), refusals + 1);
    EXPECT_TRUE(on("Riders/Insuf"));
    EXPECT_TRUE(on("Riders/Lock"));
    // 99 is what the store answers for a key that was never written, which tells "still locked,
    // nothing stored" from the 0 a purchase writes.
    EXPECT_EQ(store().getInt(key, 99), 99);
    EXPECT_EQ(store().getInt("KeysCollected"), c.price - 1);
    // The two waits bracket the two seconds: the panel is still up at 1.95 s and gone at 2.05 s.
    runSeconds(1.95f);
    EXPECT_TRUE(on("Riders/Insuf"));
    runSeconds(0.1f);
    EXPECT_FALSE(on("Riders/Insuf"));

    store().setInt("KeysCollected", c.price);
    loadGarage();
    while (riders().characterSelected != c.rider) riders().SelectPlayer("Next");
    (riders().*c.buy)();
    EXPECT_EQ(store().getInt(key, 99), 0);
    EXPECT_EQ(store().getInt("KeysCollected", 99), 0);
    EXPECT_EQ(keysText("Riders"), "0");
    EXPECT_FALSE(on("Riders/Lock"));
    EXPECT_TRUE(up("Buy").empty());
    EXPECT_TRUE(up("Value").empty());
    EXPECT_TRUE(on("Riders/Ride"));
  }
}

TEST_F(RiderSelectionTest, TheRiderPanelComesOnlyAfterFourSecondsOfGameTime) {
  loadGarage();
  EXPECT_TRUE(animator().getBool("BackToBike"));  // set on creation
  riders().CharacterSelectButton();
  // The orbit lets go and the animator takes the camera at once.
  EXPECT_FALSE(orbit().enabled());
  EXPECT_TRUE(animator().enabled());
  EXPECT_FALSE(animator().getBool("BackToBike"));
  // The panels still wait at 3.95 s and have swapped at 4.05 s, although the camera's one-second
  // clip ended long before.
  runSeconds(3.95f);
  EXPECT_FALSE(on("Riders"));
  EXPECT_TRUE(on("Bikes"));
  EXPECT_TRUE(on("Select"));
  runSeconds(0.1f);
  EXPECT_TRUE(on("Riders"));
  EXPECT_FALSE(on("Bikes"));
  EXPECT_FALSE(on("Select"));
  // The animator carried the camera to the rider view and holds it there.
  EXPECT_EQ(animator().currentState(), "ToRider");
  // 6 is the x of the clip's last key, held for about three seconds by now.
  EXPECT_NEAR(obj("Camera")->transform().position().x, 6, 1e-3f);
}

TEST_F(RiderSelectionTest, FrozenTimeNeverBringsTheRiderPanel) {
  loadGarage();
  eng().time().setTimeScale(0);
  riders().CharacterSelectButton();
  // Ten seconds of frames pass, but with a time scale of 0 none of them counts toward the four
  // seconds. The wait can finish only after the scale is back at 1.
  frames(600);
  EXPECT_FALSE(on("Riders"));
  EXPECT_TRUE(on("Bikes"));
  eng().time().setTimeScale(1);
  runSeconds(4.05f);
  EXPECT_TRUE(on("Riders"));
}

TEST_F(RiderSelectionTest, BackToTheBikesTheOrbitTakesOverWhereTheAnimatorLeftTheCamera) {
  loadGarage();
  riders().CharacterSelectButton();
  runSeconds(4.05f);
  riders().BikeSelectedButton();
  EXPECT_TRUE(animator().getBool("BackToBike"));
  // Just before the swap the rider panel is still up and the animator still owns the camera. The
  // orbit must not be enabled earlier, or two components would move the camera at once.
  runSeconds(3.95f);
  EXPECT_TRUE(on("Riders"));
  EXPECT_FALSE(orbit().enabled());
  EXPECT_TRUE(animator().enabled());
  runSeconds(0.1f);
  EXPECT_FALSE(on("Riders"));
  EXPECT_TRUE(on("Bikes"));
  EXPECT_TRUE(on("Select"));
  EXPECT_TRUE(orbit().enabled());
  EXPECT_FALSE(animator().enabled());
  // Enabled again, the orbit started from the bike view the move ended on.
  EXPECT_NEAR(orbit().currentDistance, 5, 1e-3f);
  EXPECT_NEAR(obj("Camera")->transform().position().z, -5, 1e-2f);
}

TEST_F(RiderSelectionTest, LeavingStoresTheRiderOnShowLockedOrNot) {
  loadGarage();
  // One step back from rider 1 wraps to rider 4, whose unlock key was never stored, so a locked
  // rider is on show. Deactivating the garage object is what makes it write the choice.
  riders().SelectPlayer("Previous");
  obj("Garage")->setActive(false);
  EXPECT_EQ(store().getInt("CharacterNo"), 4);
}

}  // namespace

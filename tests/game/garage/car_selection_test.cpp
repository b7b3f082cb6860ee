// The bike garage: paging through the seven bikes with their bars, what a locked and a bought
// bike show, buying with keys, and the bike on show stored when the garage is left.

#include "game/garage/car_selection.h"

#include <gtest/gtest.h>

#include "game/garage/garage_fixture.h"

namespace {

using garage_test::GarageFixture;

// Pages through the garage with SelectCar, buys with the BuyCar handlers, and reads the outcome
// from the scene's objects and the store. Pages run from 1 to 7 and the first bike has no price,
// so page p goes with row p - 1 of the buy buttons, price labels and CarUnlock keys: bike 4 uses
// Buy3, Value3 and CarUnlock3. The store outlives loadGarage(), so tests write keys and unlocks
// first and then load, and a second load acts as a new visit.
class CarSelectionTest : public GarageFixture {
 protected:
  // Goes forwards only and relies on the wrap from 7 to 1 to reach a lower page. The page must be
  // 1 to 7, or the loop never ends.
  void pageTo(int page) {
    while (bikes().carSelected != page) bikes().SelectCar("Next");
  }
  // Gives the number of the one model on show, 0 if there is none and -1 if there are several.
  // With bikes 1 and 4 both on, shown goes from 1 to -1, and a third model keeps it at -1.
  int modelShown() {
    int shown = 0;
    for (int i = 1; i <= 7; ++i)
      if (on("Stand/Bike" + std::to_string(i))) shown = shown ? -1 : i;
    return shown;
  }
  // Rows (1 … 6) whose buy button or price label is up.
  std::vector<int> buyButtonsUp() {
    // Collects every row that is up instead of stopping at the first, so a button left over from
    // another page shows as an extra entry.
    std::vector<int> up;
    for (int i = 1; i <= 6; ++i)
      if (on("Bikes/Buy" + std::to_string(i))) up.push_back(i);
    return up;
  }
  std::vector<int> priceLabelsUp() {
    std::vector<int> up;
    for (int i = 1; i <= 6; ++i)
      if (on("Bikes/Value" + std::to_string(i))) up.push_back(i);
    return up;
  }
  float fill(const char* bar) { return obj(std::string("Bikes/") + bar)->getComponent<engine::Image>()->fillAmount(); }
};

TEST_F(CarSelectionTest, PagesWrapBothWaysWithEachBikesModelAndBars) {
  loadGarage();
  EXPECT_EQ(bikes().carSelected, 1);
  EXPECT_EQ(modelShown(), 1);
  struct Page {
    float speed, brakes, handling;
  };
  // Indexed by page - 1, so pages[0] belongs to the first bike.
  const Page pages[] = {{0.7f, 0.35f, 0.45f}, {0.5f, 0.75f, 0.6f},   {0.45f, 0.55f, 0.85f}, {0.65f, 0.5f, 0.4f},
                        {0.7f, 0.65f, 0.35f}, {0.87f, 0.45f, 0.65f}, {0.9f, 0.65f, 0.5f}};
  // The bars are checked before any paging, so loading the garage must fill them itself.
  EXPECT_FLOAT_EQ(fill("Speed"), 0.7f);
  EXPECT_FLOAT_EQ(fill("Brake"), 0.35f);
  EXPECT_FLOAT_EQ(fill("Handling"), 0.45f);
  // Round once forwards from page 1 (7 then wraps to 1) and once backwards (1 wraps to 7).
  const int forward[] = {2, 3, 4, 5, 6, 7, 1};
  for (int page : forward) {
    bikes().SelectCar("Next");
    SCOPED_TRACE("Next to " + std::to_string(page));
    EXPECT_EQ(bikes().carSelected, page);
    EXPECT_EQ(modelShown(), page);
    EXPECT_FLOAT_EQ(fill("Speed"), pages[page - 1].speed);
    EXPECT_FLOAT_EQ(fill("Brake"), pages[page - 1].brakes);
    EXPECT_FLOAT_EQ(fill("Handling"), pages[page - 1].handling);
  }
  const int backward[] = {7, 6, 5, 4, 3, 2, 1};
  for (int page : backward) {
    bikes().SelectCar("Previous");
    SCOPED_TRACE("Previous to " + std::to_string(page));
    EXPECT_EQ(bikes().carSelected, page);
    EXPECT_EQ(modelShown(), page);
    EXPECT_FLOAT_EQ(fill("Speed"), pages[page - 1].speed);
  }
}

TEST_F(CarSelectionTest, AnyOtherTextShowsTheCurrentPageAgainWithoutMoving) {
  loadGarage();
  pageTo(4);
  // Something has upset the page; a text that is not a paging word puts it right again.
  for (const char* word : {"next", "PREVIOUS", "", "Next "}) {
    SCOPED_TRACE(std::string("\"") + word + "\"");
    // Each change contradicts page 4, whose bike is locked: a second model, the right buy button
    // gone, a label from another row, no lock, a select button and an empty bar. If Bike1 stayed
    // on, modelShown() would give -1 instead of 4.
    obj("Stand/Bike1")->setActive(true);
    obj("Bikes/Buy3")->setActive(false);
    obj("Bikes/Value1")->setActive(true);
    obj("Bikes/Lock")->setActive(false);
    obj("Select")->setActive(true);
    obj("Bikes/Speed")->getComponent<engine::Image>()->setFillAmount(0);
    bikes().SelectCar(word);
    EXPECT_EQ(bikes().carSelected, 4);
    EXPECT_EQ(modelShown(), 4);
    EXPECT_EQ(buyButtonsUp(), std::vector<int>{3});
    EXPECT_EQ(priceLabelsUp(), std::vector<int>{3});
    EXPECT_TRUE(on("Bikes/Lock"));
    EXPECT_FALSE(on("Select"));
    EXPECT_FLOAT_EQ(fill("Speed"), 0.65f);
  }
}

TEST_F(CarSelectionTest, AFreshInstallShowsNoKeysAndEveryBikeButTheFirstLocked) {
  loadGarage();
  EXPECT_EQ(keysText("Bikes"), "0");
  // The default of -1 tells a stored 0 from a missing key, so this also checks that the garage
  // writes the key on a fresh install.
  EXPECT_EQ(store().getInt("KeysCollected", -1), 0);
  EXPECT_FALSE(on("Bikes/Lock"));
  EXPECT_FALSE(on("Bikes/Insuf"));
  EXPECT_TRUE(buyButtonsUp().empty());
  EXPECT_TRUE(priceLabelsUp().empty());
  for (int page = 2; page <= 7; ++page) {
    bikes().SelectCar("Next");
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_TRUE(on("Bikes/Lock"));
    EXPECT_FALSE(on("Select"));
    EXPECT_EQ(buyButtonsUp(), std::vector<int>{page - 1});
    EXPECT_EQ(priceLabelsUp(), std::vector<int>{page - 1});
  }
  // The seventh step wraps from page 7 to the first bike, which must clear the lock, button and
  // label of the page before.
  bikes().SelectCar("Next");
  EXPECT_FALSE(on("Bikes/Lock"));
  EXPECT_TRUE(on("Select"));
  EXPECT_TRUE(buyButtonsUp().empty());
  EXPECT_TRUE(priceLabelsUp().empty());
}

TEST_F(CarSelectionTest, OnlyAStoredZeroMeansBought) {
  const struct {
    int stored;
    bool bought;
  } cases[] = {{0, true}, {1, false}, {2, false}, {-1, false}, {65, false}};
  // Row 3 belongs to bike 4, hence pageTo(4). The value goes into the store before the load so
  // that the new garage starts with it.
  for (const auto& c : cases) {
    SCOPED_TRACE("CarUnlock3 = " + std::to_string(c.stored));
    store().setInt("CarUnlock3", c.stored);
    loadGarage();
    pageTo(4);
    EXPECT_EQ(on("Bikes/Lock"), !c.bought);
    EXPECT_EQ(on("Select"), c.bought);
    EXPECT_EQ(buyButtonsUp(), c.bought ? std::vector<int>{} : std::vector<int>{3});
    EXPECT_EQ(priceLabelsUp(), c.bought ? std::vector<int>{} : std::vector<int>{3});
  }
}

TEST_F(CarSelectionTest, TheExactPriceBuysAndOneKeyLessIsRefusedWithThePanelForTwoSeconds) {
  // Prices rise by 10 a row from 15, so row 6, the seventh bike, costs 65.
  const int prices[] = {15, 25, 35, 45, 55, 65};
  for (int row = 1; row <= 6; ++row) {
    const int price = prices[row - 1];
    const std::string key = "CarUnlock" + std::to_string(row);
    SCOPED_TRACE("bike " + std::to_string(row + 1));
    // One key short: nothing is stored, the lock stays, the panel shows for 2 s of game time.
    store().setInt("KeysCollected", price - 1);
    loadGarage();
    pageTo(row + 1);
    // The log is not cleared between rows, so the test compares counts before and after instead of
    // looking for the line.
    const size_t refusals = logCount("Insuficcient Moneyyyyyyyyyyyyyyyyy");
    const std::string handlers[] = {"BuyCar1", "BuyCar2", "BuyCar3", "BuyCar4", "BuyCar5", "BuyCar6"};
    // Looking the handler up by name lets one loop cover all six, and also needs each to be
    // registered with the type.
    bikes().type().method(handlers[row - 1])->call(bikes(), {});
    EXPECT_EQ(logCount("Insuficcient Moneyyyyyyyyyyyyyyyyy"), refusals + 1);
    EXPECT_TRUE(on("Bikes/Lock"));
    EXPECT_TRUE(on("Bikes/Insuf"));
    EXPECT_EQ(store().getInt("KeysCollected"), price - 1);
    // 99 comes back only if the key was never written, so a refusal must leave the unlock key
    // untouched and not store some "locked" value.
    EXPECT_EQ(store().getInt(key, 99), 99);
    EXPECT_EQ(keysText("Bikes"), std::to_string(price - 1));
    EXPECT_FALSE(on("Select"));
    // 1.95 s and then 0.1 s more check the panel on either side of its two seconds.
    runSeconds(1.95f);
    EXPECT_TRUE(on("Bikes/Insuf"));
    runSeconds(0.1f);
    EXPECT_FALSE(on("Bikes/Insuf"));
    // The exact price buys it and leaves no keys.
    store().setInt("KeysCollected", price);
    loadGarage();
    pageTo(row + 1);
    bikes().type().method(handlers[row - 1])->call(bikes(), {});
    // With a default of 99, reading 0 proves that the purchase stored it: in the unlock key 0
    // means bought, in KeysCollected it means nothing is left.
    EXPECT_EQ(store().getInt(key, 99), 0);
    EXPECT_EQ(store().getInt("KeysCollected", 99), 0);
    EXPECT_EQ(bikes().TotalKeys, 0);
    EXPECT_EQ(keysText("Bikes"), "0");
    EXPECT_FALSE(on("Bikes/Lock"));
    EXPECT_FALSE(on("Bikes/Insuf"));
    EXPECT_TRUE(buyButtonsUp().empty());
    EXPECT_TRUE(priceLabelsUp().empty());
    EXPECT_TRUE(on("Select"));
  }
}

TEST_F(CarSelectionTest, ABoughtBikeShowsSelectAtOnceAndStaysBoughtAfterPaging) {
  store().setInt("KeysCollected", 100);
  loadGarage();
  pageTo(3);
  // BuyCar2 sells bike 3 for 25, which leaves 75 of the 100 keys.
  bikes().BuyCar2();
  EXPECT_TRUE(on("Select"));
  EXPECT_EQ(keysText("Bikes"), "75");
  for (const char* away : {"Next", "Previous"}) {
    bikes().SelectCar(away);
    // Steps back the opposite way, so both passes return to page 3, once from page 4 and once from
    // page 2.
    bikes().SelectCar(std::string(away) == "Next" ? "Previous" : "Next");
    EXPECT_EQ(bikes().carSelected, 3);
    EXPECT_TRUE(on("Select"));
    EXPECT_FALSE(on("Bikes/Lock"));
    EXPECT_TRUE(buyButtonsUp().empty());
    EXPECT_TRUE(priceLabelsUp().empty());
  }
  // Bought in this visit, bought in the next one too.
  loadGarage();
  pageTo(3);
  EXPECT_TRUE(on("Select"));
  EXPECT_EQ(keysText("Bikes"), "75");
}

TEST_F(CarSelectionTest, PagingAwayFromALockedBikeLeavesNoBuyButtonOrPriceLabelBehind) {
  store().setInt("CarUnlock3", 0);  // bike 4 bought, so locked and bought neighbours both come up
  loadGarage();
  for (int page = 2; page <= 7; ++page) {
    for (const char* way : {"Next", "Previous"}) {
      // Every pass starts from the page under test, since the step before has moved off it.
      pageTo(page);
      bikes().SelectCar(way);
      SCOPED_TRACE("from page " + std::to_string(page) + " " + way);
      const int now = bikes().carSelected;
      // Only the first bike and the bought bike 4 are open. From page 5, "Previous" lands on 4 and
      // expects no row; from page 4, "Next" lands on 5 and expects row 4 alone.
      const bool locked = now != 1 && now != 4;
      EXPECT_EQ(buyButtonsUp(), locked ? std::vector<int>{now - 1} : std::vector<int>{});
      EXPECT_EQ(priceLabelsUp(), locked ? std::vector<int>{now - 1} : std::vector<int>{});
      EXPECT_EQ(on("Bikes/Lock"), locked);
      EXPECT_EQ(on("Select"), !locked);
    }
  }
}

TEST_F(CarSelectionTest, LeavingStoresTheBikeOnShowLockedOrNot) {
  loadGarage();
  pageTo(5);
  // Switching the garage object off stands for leaving; no handler is called, so the deactivation
  // itself has to store the page.
  obj("Garage")->setActive(false);
  EXPECT_EQ(store().getInt("CarNo"), 5);
  // Bike 5 goes with row 4. Reading 1 here shows that storing it as the current bike did not also
  // mark it as bought, which would be 0.
  EXPECT_EQ(store().getInt("CarUnlock4", 1), 1);
}

}  // namespace

/*
 * Drives the bike pages from two entry points: SelectCar changes the page and redraws everything
 * that depends on it, and buy pays for a row and unlocks it. Ownership lives only in the progress
 * store, so the page looks it up each time it is shown. TotalKeys is a working copy of the stored
 * key count, refreshed before each purchase and written back after it.
 */
#include "game/garage/car_selection.h"

#include "engine/core/format.h"
#include "engine/core/progress_store.h"
#include "game/garage/garage_pages.h"

namespace game {

namespace {

constexpr int kPages = 7;

struct Stats {
  float speed, brakes, handling;
};
// The bars of pages 1 … 7.
constexpr Stats kStats[kPages] = {{0.7f, 0.35f, 0.45f}, {0.5f, 0.75f, 0.6f},  {0.45f, 0.55f, 0.85f},
                                  {0.65f, 0.5f, 0.4f},  {0.7f, 0.65f, 0.35f}, {0.87f, 0.45f, 0.65f},
                                  {0.9f, 0.65f, 0.5f}};

// "CarUnlock1" belongs to bike 2, so a row's key carries the row's own number.
std::string unlockKey(int row) { return "CarUnlock" + std::to_string(row); }

}  // namespace

// Pages count from 1 and the array from 0. The index is not checked, so callers must pass 1 to 7.
engine::Ref<engine::Object>& CarSelection::model(int page) {
  engine::Ref<engine::Object>* models[] = {&Bike1, &Bike2, &Bike3, &Bike4, &Bike5, &Bike6, &Bike7};
  return *models[page - 1];
}

engine::Ref<engine::Object>& CarSelection::buyButton(int row) {
  engine::Ref<engine::Object>* buttons[] = {&BuyButton1, &BuyButton2, &BuyButton3,
                                            &BuyButton4, &BuyButton5, &BuyButton6};
  return *buttons[row - 1];
}

engine::Ref<engine::Object>& CarSelection::priceLabel(int row) {
  engine::Ref<engine::Object>* labels[] = {&BikeValue1, &BikeValue2, &BikeValue3,
                                           &BikeValue4, &BikeValue5, &BikeValue6};
  return *labels[row - 1];
}

// Returns a reference, so onStart can set the prices through it as well as read them.
int& CarSelection::price(int row) {
  int* prices[] = {&PlayerCar1Value, &PlayerCar2Value, &PlayerCar3Value,
                   &PlayerCar4Value, &PlayerCar5Value, &PlayerCar6Value};
  return *prices[row - 1];
}

// Runs before onStart, which shows this count and stores it again.
void CarSelection::onCreate() { TotalKeys = engine().store().getInt("KeysCollected"); }

void CarSelection::onStart() {
  const int prices[] = {15, 25, 35, 45, 55, 65};
  // Row 1 (bike 2) costs 15 and row 6 (bike 7) costs 65.
  for (int row = 1; row <= 6; ++row) price(row) = prices[row - 1];
  TotalKeysText->text = engine::formatInt(TotalKeys);
  engine().store().setInt("KeysCollected", TotalKeys);
  for (int page = 1; page <= kPages; ++page) model(page)->setActive(page == 1);
  ImageLock->setActive(false);
  InsufMoney->setActive(false);
  carSelected = 1;
  for (int row = 1; row <= 6; ++row) {
    buyButton(row)->setActive(false);
    priceLabel(row)->setActive(false);
  }
  SpeedBar->setFillAmount(kStats[0].speed);
  BrakeBar->setFillAmount(kStats[0].brakes);
  handlingbar->setFillAmount(kStats[0].handling);
}

void CarSelection::SelectCar(const std::string& name) {
  carSelected = garage::turnPage(carSelected, name, kPages);
  // carSelected is 0 until onStart has run, and an unknown text leaves it so; returning here keeps
  // page - 1 from indexing before the tables.
  if (carSelected < 1 || carSelected > kPages) return;
  const int page = carSelected;
  const Stats& stats = kStats[page - 1];
  SpeedBar->setFillAmount(stats.speed);
  BrakeBar->setFillAmount(stats.brakes);
  handlingbar->setFillAmount(stats.handling);
  // Page P's buy button and price label are row P - 1; page 1 has neither.
  const int own = page - 1;
  for (int row = 1; row <= 6; ++row) priceLabel(row)->setActive(row == own);
  for (int row = 1; row <= 6; ++row)
    if (row != own) buyButton(row)->setActive(false);
  if (page == 1) {
    ImageLock->setActive(false);
    selectButton->setActive(true);
  } else {
    selectButton->setActive(false);
    // A bought bike has SavedCar, which is 0, under its key. A missing key reads as the default 1
    // and so counts as locked.
    if (engine().store().getInt(unlockKey(own), 1) == SavedCar) {
      ImageLock->setActive(false);
      buyButton(own)->setActive(false);
      priceLabel(own)->setActive(false);
      selectButton->setActive(true);
    } else {
      ImageLock->setActive(true);
      buyButton(own)->setActive(true);
      priceLabel(own)->setActive(true);
    }
  }
  for (int p = 1; p <= kPages; ++p) model(p)->setActive(p == page);
}

void CarSelection::buy(int row) {
  // The rider garage may have spent keys since this copy was read.
  TotalKeys = garage::storedKeys(engine());
  // Having exactly the price is enough. With 40 keys, row 2 costs 25: "CarUnlock2" becomes 0 and
  // 15 keys are stored.
  if (TotalKeys < price(row)) {
    ImageLock->setActive(true);
    startSequence(insufficient());
    engine().log().info("Insuficcient Moneyyyyyyyyyyyyyyyyy");
    return;
  }
  ImageLock->setActive(false);
  buyButton(row)->setActive(false);
  priceLabel(row)->setActive(false);
  engine().store().setInt(unlockKey(row), SavedCar);
  TotalKeys -= price(row);
  selectButton->setActive(true);
  TotalKeysText->text = engine::formatInt(TotalKeys);
  engine().store().setInt("KeysCollected", TotalKeys);
  garage::showKeysOnBothPages(engine(), TotalKeys);
}

engine::Sequence CarSelection::insufficient() {
  InsufMoney->setActive(true);
  co_await engine::waitSeconds(2);
  InsufMoney->setActive(false);
}

// Stores the page on show whether or not that bike has been bought.
void CarSelection::onDisable() { engine().store().setInt("CarNo", carSelected); }

}  // namespace game

/*
 * Declares a shop in which seven pages share six purchase rows, offset by one: page 1 can be
 * selected at once, and page P is bought through row P - 1. The describe function publishes the
 * widget references and the button handlers by name. SelectCar and the BuyCar methods then work on
 * the same lock image, select button and key count, so a change to how one shows a bought bike
 * must be matched in the other.
 */
#pragma once
// The bike garage: pages through the seven bikes with their speed, brake and handling bars,
// buys bikes 2 … 7 with keys, and stores the number of the bike on show when it is switched off
// (at the latest when the garage scene unloads) for the ride.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class CarSelection : public engine::Component {
 public:
  // One model per page; after onStart or a valid SelectCar only the current page's model is
  // active.
  engine::Ref<engine::Object> Bike1, Bike2, Bike3, Bike4, Bike5, Bike6, Bike7;
  // Shown on the page of a bike not yet bought, and by a purchase that fails for lack of keys.
  engine::Ref<engine::Object> ImageLock;
  // Hidden while a locked bike is on show; a successful purchase brings it back without turning
  // the page.
  engine::Ref<engine::Object> selectButton;
  engine::Ref<engine::Text> TotalKeysText;
  engine::Ref<engine::Object> InsufMoney;
  // Numbered by row, not by bike: BuyButton1 sells Bike2 and BuyButton6 sells Bike7. BikeValue1 to
  // BikeValue6 follow the same rule.
  engine::Ref<engine::Object> BuyButton1, BuyButton2, BuyButton3, BuyButton4, BuyButton5, BuyButton6;
  engine::Ref<engine::Object> BikeValue1, BikeValue2, BikeValue3, BikeValue4, BikeValue5, BikeValue6;
  // Filled with fractions from a fixed table, such as 0.7 for the speed of page 1.
  engine::Ref<engine::Image> SpeedBar, BrakeBar, handlingbar;

  static void describe(engine::TypeBuilder<CarSelection>& t) {
    t.field("Bike1", &CarSelection::Bike1)
        .field("Bike2", &CarSelection::Bike2)
        .field("Bike3", &CarSelection::Bike3)
        .field("Bike4", &CarSelection::Bike4)
        .field("Bike5", &CarSelection::Bike5)
        .field("Bike6", &CarSelection::Bike6)
        .field("Bike7", &CarSelection::Bike7)
        .field("ImageLock", &CarSelection::ImageLock)
        .field("selectButton", &CarSelection::selectButton)
        .field("TotalKeysText", &CarSelection::TotalKeysText)
        .field("InsufMoney", &CarSelection::InsufMoney)
        .field("BuyButton1", &CarSelection::BuyButton1)
        .field("BuyButton2", &CarSelection::BuyButton2)
        .field("BuyButton3", &CarSelection::BuyButton3)
        .field("BuyButton4", &CarSelection::BuyButton4)
        .field("BuyButton5", &CarSelection::BuyButton5)
        .field("BuyButton6", &CarSelection::BuyButton6)
        .field("BikeValue1", &CarSelection::BikeValue1)
        .field("BikeValue2", &CarSelection::BikeValue2)
        .field("BikeValue3", &CarSelection::BikeValue3)
        .field("BikeValue4", &CarSelection::BikeValue4)
        .field("BikeValue5", &CarSelection::BikeValue5)
        .field("BikeValue6", &CarSelection::BikeValue6)
        .field("SpeedBar", &CarSelection::SpeedBar)
        .field("BrakeBar", &CarSelection::BrakeBar)
        .field("handlingbar", &CarSelection::handlingbar)
        .property("TotalKeys", &CarSelection::TotalKeys)
        .property("PlayerCar1Value", &CarSelection::PlayerCar1Value)
        .property("PlayerCar2Value", &CarSelection::PlayerCar2Value)
        .property("PlayerCar3Value", &CarSelection::PlayerCar3Value)
        .property("PlayerCar4Value", &CarSelection::PlayerCar4Value)
        .property("PlayerCar5Value", &CarSelection::PlayerCar5Value)
        .property("PlayerCar6Value", &CarSelection::PlayerCar6Value)
        .property("SavedCar", &CarSelection::SavedCar)
        .property("carSelected", &CarSelection::carSelected)
        .method("SelectCar", &CarSelection::SelectCar)
        .method("BuyCar1", &CarSelection::BuyCar1)
        .method("BuyCar2", &CarSelection::BuyCar2)
        .method("BuyCar3", &CarSelection::BuyCar3)
        .method("BuyCar4", &CarSelection::BuyCar4)
        .method("BuyCar5", &CarSelection::BuyCar5)
        .method("BuyCar6", &CarSelection::BuyCar6);
  }

  void onCreate() override;
  void onStart() override;
  void onDisable() override;
  // Pages with "Next" or "Previous"; any other text shows the current page again.
  void SelectCar(const std::string& name);
  void BuyCar1() { buy(1); }
  void BuyCar2() { buy(2); }
  void BuyCar3() { buy(3); }
  void BuyCar4() { buy(4); }
  void BuyCar5() { buy(5); }
  void BuyCar6() { buy(6); }
  // Shows the not-enough-keys panel for 2 s of game time.
  engine::Sequence insufficient();

  // Working copy of the stored "KeysCollected".
  int TotalKeys = 0;
  // Prices by row, 0 until onStart sets them.
  int PlayerCar1Value = 0, PlayerCar2Value = 0, PlayerCar3Value = 0, PlayerCar4Value = 0, PlayerCar5Value = 0,
      PlayerCar6Value = 0;
  // The mark written to the store for a bought bike. It must differ from 1, the value read for a
  // missing key, or every bike would look bought.
  int SavedCar = 0;
  // Page on show, 1 to 7 once onStart has run.
  int carSelected = 0;

 private:
  // Bike `row` + 1: BuyCar1 buys bike 2.
  void buy(int row);
  // These helpers map a number counted from 1 to its member, so loops can replace six or seven
  // copies of the same line.
  engine::Ref<engine::Object>& model(int page);
  engine::Ref<engine::Object>& buyButton(int row);
  engine::Ref<engine::Object>& priceLabel(int row);
  int& price(int row);
};

}  // namespace game

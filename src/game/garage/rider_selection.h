#pragma once
// The rider garage: pages through the four riders, buys riders 2 … 4 with keys, moves the
// garage between its bike page and its rider page (the camera's animation carries the view, the
// page panels swap 4 s after a move starts), and stores the number of the rider on show when it
// is switched off (at the latest when the garage scene unloads) for the ride.

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace engine {
class AnimationController;
}

namespace game {

class CameraRotate;

class RiderSelection : public engine::Component {
 public:
  engine::Ref<engine::Object> character1, character2, character3, character4;
  engine::Ref<engine::Object> ImageLock;
  engine::Ref<engine::Object> selectButton;
  engine::Ref<engine::Object> BuyButton2, BuyButton3, BuyButton4;
  engine::Ref<engine::Object> characterValue2, characterValue3, characterValue4;
  engine::Ref<engine::Object> InsufMoney;
  // The garage camera: an animator with the bool "BackToBike" and the orbit CameraRotate.
  engine::Ref<engine::Object> mainCamera;
  engine::Ref<engine::Object> characterSelectPnl;
  engine::Ref<engine::Object> bikeSelectPnl;
  engine::Ref<engine::Object> playerSelectButton;
  engine::Ref<engine::Text> TotalKeysText;

  static void describe(engine::TypeBuilder<RiderSelection>& t) {
    t.field("character1", &RiderSelection::character1)
        .field("character2", &RiderSelection::character2)
        .field("character3", &RiderSelection::character3)
        .field("character4", &RiderSelection::character4)
        .field("ImageLock", &RiderSelection::ImageLock)
        .field("selectButton", &RiderSelection::selectButton)
        .field("BuyButton2", &RiderSelection::BuyButton2)
        .field("BuyButton3", &RiderSelection::BuyButton3)
        .field("BuyButton4", &RiderSelection::BuyButton4)
        .field("characterValue2", &RiderSelection::characterValue2)
        .field("characterValue3", &RiderSelection::characterValue3)
        .field("characterValue4", &RiderSelection::characterValue4)
        .field("InsufMoney", &RiderSelection::InsufMoney)
        .field("mainCamera", &RiderSelection::mainCamera)
        .field("characterSelectPnl", &RiderSelection::characterSelectPnl)
        .field("bikeSelectPnl", &RiderSelection::bikeSelectPnl)
        .field("playerSelectButton", &RiderSelection::playerSelectButton)
        .field("TotalKeysText", &RiderSelection::TotalKeysText)
        .property("TotalKeys", &RiderSelection::TotalKeys)
        .property("charactervalue2", &RiderSelection::charactervalue2)
        .property("charactervalue3", &RiderSelection::charactervalue3)
        .property("charactervalue4", &RiderSelection::charactervalue4)
        .property("savedCharacter", &RiderSelection::savedCharacter)
        .property("characterSelected", &RiderSelection::characterSelected)
        .method("SelectPlayer", &RiderSelection::SelectPlayer)
        .method("BuyCharacter2", &RiderSelection::BuyCharacter2)
        .method("BuyCharacter3", &RiderSelection::BuyCharacter3)
        .method("BuyCharacter4", &RiderSelection::BuyCharacter4)
        .method("CharacterSelectButton", &RiderSelection::CharacterSelectButton)
        .method("BikeSelectedButton", &RiderSelection::BikeSelectedButton);
  }

  void onCreate() override;
  void onStart() override;
  void onDisable() override;
  // Pages with "Next" or "Previous"; any other text shows the current page again.
  void SelectPlayer(const std::string& name);
  void BuyCharacter2() { buy(2); }
  void BuyCharacter3() { buy(3); }
  void BuyCharacter4() { buy(4); }
  // From the bike page to the rider page, and back.
  void CharacterSelectButton();
  void BikeSelectedButton();
  // Shows the not-enough-keys panel for 2 s of game time.
  engine::Sequence insufficient();
  engine::Sequence CameraWait();
  engine::Sequence WaitAfterPressingSelect();

  int TotalKeys = 0;
  int charactervalue2 = 0, charactervalue3 = 0, charactervalue4 = 0;
  int savedCharacter = 0;
  int characterSelected = 0;

 private:
  void buy(int rider);
  engine::Ref<engine::Object>& model(int page);
  engine::Ref<engine::Object>& buyButton(int rider);
  engine::Ref<engine::Object>& priceLabel(int rider);
  int& price(int rider);
  engine::AnimationController& animator() const;
  CameraRotate& orbit() const;
};

}  // namespace game

/*
 * Runs the rider shop and the camera's trips between bike and rider. SelectPlayer and buy share
 * the page number, the key count and the unlock keys in the progress store, much as the bike
 * garage does. The two select buttons start sequences that pass the camera between its orbit and
 * its animator, swapping the panels when the trip's wait is over. Both parts are looked up on
 * mainCamera, which must therefore carry them.
 */
#include "game/garage/rider_selection.h"

#include "engine/anim/animation_controller.h"
#include "engine/core/format.h"
#include "engine/core/progress_store.h"
#include "game/garage/camera_rotate.h"
#include "game/garage/garage_pages.h"

namespace game {

namespace {

constexpr int kPages = 4;

// The rider's own number names its key: "CharacterUnlock2" belongs to rider 2.
std::string unlockKey(int rider) { return "CharacterUnlock" + std::to_string(rider); }

// Looks the part up at each call and throws with the camera's path and the part's name, so a
// wrongly built scene is reported instead of ending in a null dereference.
template <class T>
T& cameraPart(const engine::Ref<engine::Object>& camera, const char* what) {
  T* part = camera->getComponent<T>();
  if (!part) throw engine::MissingReference("mainCamera " + camera->path() + " has no " + what);
  return *part;
}

}  // namespace

engine::Ref<engine::Object>& RiderSelection::model(int page) {
  engine::Ref<engine::Object>* models[] = {&character1, &character2, &character3, &character4};
  return *models[page - 1];
}

// Rider 1 has no button, so the array starts at rider 2: rider 4 is index 2. The same holds for
// priceLabel and price, and none of them accepts rider 1.
engine::Ref<engine::Object>& RiderSelection::buyButton(int rider) {
  engine::Ref<engine::Object>* buttons[] = {&BuyButton2, &BuyButton3, &BuyButton4};
  return *buttons[rider - 2];
}

engine::Ref<engine::Object>& RiderSelection::priceLabel(int rider) {
  engine::Ref<engine::Object>* labels[] = {&characterValue2, &characterValue3, &characterValue4};
  return *labels[rider - 2];
}

int& RiderSelection::price(int rider) {
  int* prices[] = {&charactervalue2, &charactervalue3, &charactervalue4};
  return *prices[rider - 2];
}

engine::AnimationController& RiderSelection::animator() const {
  return cameraPart<engine::AnimationController>(mainCamera, "AnimationController");
}

CameraRotate& RiderSelection::orbit() const { return cameraPart<CameraRotate>(mainCamera, "CameraRotate"); }

void RiderSelection::onCreate() {
  TotalKeys = engine().store().getInt("KeysCollected");
  // Starts the animator's flag on the bike side, the state CameraWait later leaves.
  animator().setBool("BackToBike", true);
}

void RiderSelection::onStart() {
  charactervalue4 = 20;
  charactervalue2 = 10;
  charactervalue3 = 15;
  TotalKeysText->text = engine::formatInt(TotalKeys);
  engine().store().setInt("KeysCollected", TotalKeys);
  for (int page = 1; page <= kPages; ++page) model(page)->setActive(page == 1);
  ImageLock->setActive(false);
  InsufMoney->setActive(false);
  characterSelected = 1;
  // Starts at 2 because rider 1 has nothing to buy.
  for (int rider = 2; rider <= kPages; ++rider) {
    buyButton(rider)->setActive(false);
    priceLabel(rider)->setActive(false);
  }
}

void RiderSelection::SelectPlayer(const std::string& name) {
  characterSelected = garage::turnPage(characterSelected, name, kPages);
  // Before onStart the page is 0, and a text that turns no page keeps it there; no model or button
  // belongs to it.
  if (characterSelected < 1 || characterSelected > kPages) return;
  const int page = characterSelected;
  for (int rider = 2; rider <= kPages; ++rider) priceLabel(rider)->setActive(rider == page);
  for (int rider = 2; rider <= kPages; ++rider)
    if (rider != page) buyButton(rider)->setActive(false);
  if (page == 1) {
    ImageLock->setActive(false);
    selectButton->setActive(true);
  } else {
    selectButton->setActive(false);
    // The default 1 stands for a key never written. A purchase writes savedCharacter, and equality
    // with it means the rider is owned.
    if (engine().store().getInt(unlockKey(page), 1) == savedCharacter) {
      ImageLock->setActive(false);
      buyButton(page)->setActive(false);
      priceLabel(page)->setActive(false);
      selectButton->setActive(true);
    } else {
      ImageLock->setActive(true);
      buyButton(page)->setActive(true);
      priceLabel(page)->setActive(true);
    }
  }
  for (int p = 1; p <= kPages; ++p) model(p)->setActive(p == page);
}

void RiderSelection::buy(int rider) {
  // Takes the count from the store first, since the bike garage may have spent keys meanwhile.
  TotalKeys = garage::storedKeys(engine());
  // With 18 keys, rider 3 at 15 is sold: "CharacterUnlock3" is written and 3 keys remain.
  if (TotalKeys < price(rider)) {
    ImageLock->setActive(true);
    startSequence(insufficient());
    engine().log().info("Insuficcient Moneyyyyyyyyyyyyyyyyy");
    return;
  }
  ImageLock->setActive(false);
  buyButton(rider)->setActive(false);
  priceLabel(rider)->setActive(false);
  engine().store().setInt(unlockKey(rider), savedCharacter);
  TotalKeys -= price(rider);
  selectButton->setActive(true);
  TotalKeysText->text = engine::formatInt(TotalKeys);
  engine().store().setInt("KeysCollected", TotalKeys);
  // Called after the store is written, so the labels in both garages show the count that is now
  // saved.
  garage::showKeysOnBothPages(engine(), TotalKeys);
}

void RiderSelection::CharacterSelectButton() { startSequence(CameraWait()); }
void RiderSelection::BikeSelectedButton() { startSequence(WaitAfterPressingSelect()); }

engine::Sequence RiderSelection::insufficient() {
  InsufMoney->setActive(true);
  co_await engine::waitSeconds(2);
  InsufMoney->setActive(false);
}

engine::Sequence RiderSelection::CameraWait() {
  // The orbit lets go of the camera before the animator takes it to the rider.
  orbit().setEnabled(false);
  // Enabled first because the way back to the bike ends with the animator disabled.
  animator().setEnabled(true);
  animator().setBool("BackToBike", false);
  // The panels change only after these 4 s, which leave time for the camera's move.
  co_await engine::waitSeconds(4);
  characterSelectPnl->setActive(true);
  bikeSelectPnl->setActive(false);
  playerSelectButton->setActive(false);
}

engine::Sequence RiderSelection::WaitAfterPressingSelect() {
  // Reverses CameraWait: the flag starts the move back while the orbit is still off, so the two do
  // not both steer the camera.
  animator().setBool("BackToBike", true);
  co_await engine::waitSeconds(4);
  characterSelectPnl->setActive(false);
  bikeSelectPnl->setActive(true);
  // Enabled again, the orbit starts from where the animator has brought the camera.
  orbit().setEnabled(true);
  // Left enabled, the animator could go on driving the camera against the orbit.
  animator().setEnabled(false);
  playerSelectButton->setActive(true);
}

// Saves the rider on show, bought or not, under "CharacterNo".
void RiderSelection::onDisable() { engine().store().setInt("CharacterNo", characterSelected); }

}  // namespace game

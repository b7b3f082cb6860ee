#include "game/flow/menu_appear.h"

#include "engine/device/device.h"
#include "engine/ui/ui_system.h"
#include "game/flow/store_links.h"
#include "game/houseads/house_ad_service.h"

namespace game {

void MenuAppear::onStart() { menu->setActive(false); }

void MenuAppear::onFrame() {
  if (!engine().input().keyDown("escape")) return;
  // Under a modal layer (the age gate, an ad's full-screen dialog) the dialog could not be
  // reached, and the muted sound would stay muted: the back key belongs to that layer.
  if (auto* ui = engine().system<engine::UiSystem>(); ui && ui->coveredByLayerAbove(*menu)) return;
  menu->setActive(true);
  engine().setListenerVolume(0);
  if (HouseAdService* houseAds = houseAdService(engine())) houseAds->ResetMainBanners();
}

void MenuAppear::ClickExit() { engine().device().quit(); }

void MenuAppear::Nobutton() {
  menu->setActive(false);
  engine().setListenerVolume(1);
}

void MenuAppear::RateUrl() {
  // The rating link carries the package name as the scene gives it, unescaped.
  engine().device().openUrl(storeUrl(engine(), "/store/apps/details", bundleId));
  engine().setListenerVolume(1);
}

}  // namespace game

#pragma once
// The back-key exit dialog of the main menu: mutes the game while it is open, rotates the
// house-ad banners, and can quit or open the rating page.

#include <string>

#include "engine/core/engine.h"

namespace game {

class MenuAppear : public engine::Component {
 public:
  engine::Ref<engine::Object> menu;  // the exit dialog
  std::string bundleId;

  static void describe(engine::TypeBuilder<MenuAppear>& t) {
    t.field("menu", &MenuAppear::menu)
        .field("bundleId", &MenuAppear::bundleId)
        .method("ClickExit", &MenuAppear::ClickExit)
        .method("Nobutton", &MenuAppear::Nobutton)
        .method("RateUrl", &MenuAppear::RateUrl);
  }
  void onStart() override;
  void onFrame() override;
  void ClickExit();
  void Nobutton();
  void RateUrl();
};

}  // namespace game

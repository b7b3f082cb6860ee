#pragma once
// The game fixture with the real ad network in place of the fake ad service and consent module,
// the game's own ad prefabs in the asset folder, and helpers to press on-screen UI.

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/ui/ui_system.h"
#include "game/ads/ad_network_system.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/admob_ads_custom.h"
#include "game/game_fixture.h"

namespace testing_support {

inline sdk::ads::AdNetworkSettings adSettings(sdk::ads::ConsentRegion region, double latency = 0.5) {
  sdk::ads::AdNetworkSettings s;
  s.consentRegion = region;
  s.latencySeconds = latency;
  return s;
}

class AdsFixture : public GameFixture {
 protected:
  AdsFixture() {
    eng().clearInstance<game::AdService>();
    eng().clearInstance<game::ConsentModule>();
    writePrefabFile("ad_service", readGameAsset("prefabs/ad_service.json"));
    writePrefabFile("age_gate", readGameAsset("prefabs/age_gate.json"));
  }

  void installNetwork(const sdk::ads::AdNetworkSettings& settings) {
    eng().addSystem(std::make_unique<game::AdNetworkSystem>(eng(), settings, data_.path() / "consent.json"));
  }
  game::AdNetworkSystem& ads() { return *game::adNetworkSystem(eng()); }
  sdk::ads::AdNetwork& network() { return ads().network(); }
  game::AdmobAds_Custom* service() { return game::AdmobAds_Custom::instance(eng()); }

  // Runs frames until `done` holds or `seconds` of game time have passed; says whether it held.
  bool runUntil(const std::function<bool()>& done, float seconds = 10) {
    const double end = eng().time().gameTimeExact() + seconds;
    while (!done()) {
      if (eng().time().gameTimeExact() >= end) return false;
      frames(1);
    }
    return true;
  }

  // A mouse press and release at the centre of a UI element, one frame each.
  void clickOn(const engine::Object& o) {
    const engine::Rect r = eng().system<engine::UiSystem>()->screenRect(o);
    const engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
    eng().input().queuePointerButton(0, true, centre);
    frames(1);
    eng().input().queuePointerButton(0, false, centre);
    frames(1);
  }

  // Index of the first captured log line equal to `text`, or -1.
  int logIndex(const std::string& text) const {
    const auto& lines = engine_->log().lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text == text) return static_cast<int>(i);
    return -1;
  }

  // The service object of the real prefab, with overrides such as R"("AdmobAds_Custom.testAds": false)".
  static std::string serviceScene(const std::string& overrides = "") {
    return R"({"objects": [{"prefab": "ad_service")" + (overrides.empty() ? "" : R"(, "set": {)" + overrides + "}") +
           "}]}";
  }

  static inline const std::string kInitOnce = "Init Once >>>>>>>>>>>>>>>>>>>>>>>>> ";
  static inline const std::string kCanRequestAds =
      "CanRequestAds Here >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> ";
  // One literal, so that the text reads exactly as it is logged.
  // clang-format off
  static inline const std::string kInterRequest = "Inter Ad Request Sent:>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
  // clang-format on
  static inline const std::string kBannerRequest = "Banner Req Sent >>>>>>>>>>>>>>>>>";
};

}  // namespace testing_support

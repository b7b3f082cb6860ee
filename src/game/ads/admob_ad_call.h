#pragma once
// Lets a scene's buttons reach the ad service: show an interstitial and load the next one a
// little later, load, hide, show or destroy the banner, and go back to a scene.

#include <string>

#include "engine/core/engine.h"

namespace game {

class AdmobAdCall : public engine::Component {
 public:
  std::string loadingSceneName;  // the scene GoBack loads

  static void describe(engine::TypeBuilder<AdmobAdCall>& t) {
    t.field("loadingSceneName", &AdmobAdCall::loadingSceneName)
        .method("Btn_Clk", &AdmobAdCall::Btn_Clk)
        .method("LoadBanner", &AdmobAdCall::LoadBanner)
        .method("HideBannerAd", &AdmobAdCall::HideBannerAd)
        .method("ShowBannerAd", &AdmobAdCall::ShowBannerAd)
        .method("DestroyBannerAd", &AdmobAdCall::DestroyBannerAd)
        .method("GoBack", &AdmobAdCall::GoBack);
  }

  void onStart() override;
  void Btn_Clk();
  void LoadBanner();
  void HideBannerAd();
  void ShowBannerAd();
  void DestroyBannerAd();
  void GoBack();
  engine::Sequence WaitAndLoadAd();
};

}  // namespace game

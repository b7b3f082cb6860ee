// Scene buttons bound to the ad service.

#include "game/ads/admob_ad_call.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"

namespace {

using sdk::ads::ConsentRegion;
using testing_support::adSettings;
using testing_support::AdsFixture;

class AdmobAdCallTest : public AdsFixture {};

// The service is created in "Splash" and must outlive that scene, because "Menu" holds nothing but
// the button object and still reaches the service through service().
TEST_F(AdmobAdCallTest, ShowingAnAdRequestsTheNextOneFiveSecondsLaterAndGoBackLoadsTheNamedScene) {
  installNetwork(adSettings(ConsentRegion::NotRequired));
  loadSceneJson(serviceScene(), "Splash");
  ASSERT_TRUE(runUntil([&] { return service()->IsInterstitialLoaded(); }, 3));
  writeSceneFile("Garage", R"({"objects": []})");
  loadSceneJson(
      R"({"objects": [{"name": "Buttons", "components": [{"type": "AdmobAdCall", "loadingSceneName": "Garage"}]}]})",
      "Menu");
  frames(1);
  // The two requests so far are the service's own after start-up and the one made when AdmobAdCall
  // starts. The later checks count from this number.
  const size_t requests = logCount(kInterRequest);
  EXPECT_EQ(requests, 2u) << "the call's start asks for one too";
  ASSERT_TRUE(runUntil([&] { return service()->IsInterstitialLoaded(); }, 2));

  auto* call = obj("Buttons")->getComponent<game::AdmobAdCall>();
  call->Btn_Clk();
  EXPECT_TRUE(network().isInterstitialShowing());
  // 4.9 s and then 0.2 s more bracket the five second delay: no new request at 4.9 s, one at 5.1
  // s.
  runSeconds(4.9f);
  EXPECT_EQ(logCount(kInterRequest), requests);
  runSeconds(0.2f);
  EXPECT_EQ(logCount(kInterRequest), requests + 1);

  // Hiding has to be checked before destroying, since DestroyBannerAd leaves bannerView null.
  call->HideBannerAd();
  EXPECT_FALSE(service()->bannerView->isVisible());
  call->DestroyBannerAd();
  EXPECT_EQ(service()->bannerView, nullptr);
  call->GoBack();
  frames(1);
  EXPECT_EQ(eng().activeScene()->name(), "Garage");
}

}  // namespace

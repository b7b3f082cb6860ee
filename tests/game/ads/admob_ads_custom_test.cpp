// The paid-ad service over the local ad network: single instance, consent before start-up, one
// start per run, and the interstitial and banner requests.

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "sdk/ads/ad_settings.h"

namespace {

using sdk::ads::ConsentRegion;
using testing_support::adSettings;
using testing_support::AdsFixture;

// These tests use the service from the real prefab and watch it mostly through its log lines. Log
// texts are compared whole, so a changed message in the service has to be changed in the fixture's
// constants too.
class AdmobAdsCustomTest : public AdsFixture {
 protected:
  // The service in "Splash" with consent not required, run until both ads are in.
  void startWithAds(const std::string& overrides = "") {
    installNetwork(adSettings(ConsentRegion::NotRequired));
    loadSceneJson(serviceScene(overrides), "Splash");
    // The order of the two conditions matters. The banner is requested before the interstitial, so
    // once the interstitial is loaded bannerView exists and can be dereferenced. Without a limit
    // of its own, the wait ends after runUntil's default of 10 seconds.
    ASSERT_TRUE(runUntil([&] { return service()->IsInterstitialLoaded() && service()->bannerView->isLoaded(); }))
        << logText();
  }
  // For lines whose tail varies, where logIndex, which compares the whole text, would find
  // nothing. rfind with position 0 tests the start of the line alone. The result is a copy, so it
  // stays valid while the log grows.
  std::optional<engine::LogLine> lineStartingWith(const std::string& start) {
    for (const auto& l : eng().log().lines())
      if (l.text.rfind(start, 0) == 0) return l;
    return std::nullopt;
  }
};

TEST_F(AdmobAdsCustomTest, ASecondServiceObjectDestroysItselfAndTheFirstKeepsItsAds) {
  startWithAds();
  game::AdmobAds_Custom* first = service();
  // Raw addresses are kept for comparison: if the second service had requested ads again, the held
  // objects would have been replaced and the pointers would differ.
  const sdk::ads::BannerView* banner = first->bannerView.get();
  const sdk::ads::InterstitialAd* interstitial = first->interstitial.get();
  EXPECT_EQ(first->object().name(), "AdmobAds");

  // This scene brings another copy of the service prefab while the first service, carried over
  // from "Splash", is still alive. The frames that follow let the copy notice this and go.
  loadSceneJson(serviceScene(), "Menu");
  frames(2);
  EXPECT_EQ(eng().findAllComponents<game::AdmobAds_Custom>().size(), 1u);
  EXPECT_EQ(service(), first);
  EXPECT_EQ(first->bannerView.get(), banner);
  EXPECT_EQ(first->interstitial.get(), interstitial);
  EXPECT_TRUE(first->IsInterstitialLoaded());
  EXPECT_EQ(logCount("Gathering consent."), 1u) << "the copy must not start";
  EXPECT_EQ(game::adService(eng()), first);
}

TEST_F(AdmobAdsCustomTest, WithConsentRequiredNothingStartsUntilTheFormIsAnsweredThenBannerAndInterstitialFollow) {
  installNetwork(adSettings(ConsentRegion::Required));
  loadSceneJson(serviceScene(), "Splash");
  ASSERT_TRUE(runUntil([&] { return network().isConsentFormOpen(); }, 3));
  EXPECT_TRUE(logged("Gathering consent."));
  EXPECT_TRUE(logged("Consent information came here "));
  EXPECT_TRUE(logged("Consent information updated."));
  EXPECT_FALSE(logged(kInitOnce));

  // An explicit request must be refused as well, not just the automatic one. The two seconds
  // matter, because a check made at once could miss a request or a start that comes a little
  // later.
  service()->RequestInterstitial();
  runSeconds(2);
  EXPECT_FALSE(logged(kInterRequest)) << "no request while consent is required";
  EXPECT_FALSE(network().isInitialized());
  EXPECT_TRUE(network().isConsentFormOpen()) << "the form waits for the player";

  // The player presses Accept with the mouse.
  clickOn(*ads().overlay().root()->findChild("Form/Box/Accept"));
  EXPECT_FALSE(network().isConsentFormOpen());
  EXPECT_FALSE(ads().overlay().root()->findChild("Form")->activeSelf());

  // runUntil returns as soon as the line is in the log and runs no further frame, which is why the
  // banner request can still be seen missing below and present one frame later.
  ASSERT_TRUE(runUntil([&] { return logged("The ad SDK has started."); }, 3)) << logText();
  EXPECT_EQ(logCount(kInitOnce), 1u);
  EXPECT_TRUE(logged("Adapter sdk.ads.LocalNetworkAdapter is Ready"));
  EXPECT_TRUE(logged("Adapter sdk.ads.mediation.PartnerAdapter is NotReady"));
  EXPECT_FALSE(logged(kBannerRequest)) << "the requests wait for the executor's next step";
  frames(1);
  ASSERT_TRUE(logged(kBannerRequest));
  ASSERT_TRUE(logged(kInterRequest));
  EXPECT_LT(logIndex(kBannerRequest), logIndex(kInterRequest));
  EXPECT_FALSE(logged(kCanRequestAds)) << "the form's path does not complete the consent step";

  ASSERT_TRUE(runUntil([&] { return service()->IsInterstitialLoaded(); }, 2));
  EXPECT_TRUE(network().visibleBanners(ads().screen()).size() == 1);
}

// The three calls are the one at start-up, allowed at once by the settled consent, the one when
// the consent step completes, and the direct one below. One start must serve them all, and it must
// not repeat the banner request either.
TEST_F(AdmobAdsCustomTest, StartIsAskedOnceForThreeCallsWhenConsentWasSettledInAnEarlierRun) {
  installNetwork(adSettings(ConsentRegion::NotRequired));
  // An earlier run left the status "not required".
  network().consentInformation().update({}, [] {}, {});
  runSeconds(1);
  ASSERT_TRUE(network().consentInformation().canRequestAds());
  // isInitialized has three states: empty before a start has been asked for, true after a
  // successful start, and false after a failed one.
  EXPECT_EQ(ads().serviceShared().isInitialized, std::nullopt);

  loadSceneJson(serviceScene(), "Splash");
  frames(1);
  EXPECT_EQ(logCount(kInitOnce), 1u) << "start-up asks for the start at once";
  ASSERT_TRUE(runUntil([&] { return logged(kCanRequestAds); }, 2));
  service()->initializeAdmb();  // as the age gate does
  runSeconds(2);
  EXPECT_EQ(logCount(kInitOnce), 1u);
  EXPECT_EQ(logCount("The ad SDK has started."), 1u);
  EXPECT_EQ(logCount(kBannerRequest), 1u);
  EXPECT_EQ(logCount("Adapter sdk.ads.LocalNetworkAdapter is Ready"), 1u);
  EXPECT_EQ(ads().serviceShared().isInitialized, std::optional<bool>(true)) << "a later call leaves it complete";
}

TEST_F(AdmobAdsCustomTest, ANewRequestReplacesAHeldReadyInterstitialAndAShownOneIsNoLongerReady) {
  startWithAds();
  game::AdmobAds_Custom& svc = *service();
  // This copy keeps the old ad object alive after the service lets go of it, so that isDestroyed
  // can still be asked.
  const auto first = svc.interstitial;
  svc.RequestInterstitial();
  EXPECT_TRUE(first->isDestroyed());
  EXPECT_EQ(svc.interstitial, nullptr);
  EXPECT_FALSE(svc.IsInterstitialLoaded());
  ASSERT_TRUE(runUntil([&] { return svc.IsInterstitialLoaded(); }, 2));
  EXPECT_NE(svc.interstitial, first);

  svc.ShowInterstitial();
  EXPECT_TRUE(network().isInterstitialShowing());
  EXPECT_FALSE(svc.IsInterstitialLoaded());
  EXPECT_NE(svc.interstitial, nullptr) << "a shown ad stays held until the next request";
  EXPECT_FALSE(game::interstitialReady(eng()));
  // Six seconds outlast the interstitial's five second countdown, so pressClose is accepted
  // further down.
  runSeconds(6);
  svc.ShowInterstitial();  // nothing ready: nothing happens
  EXPECT_FALSE(svc.IsInterstitialLoaded());
  EXPECT_TRUE(ads().overlay().pressClose());
  EXPECT_FALSE(network().isInterstitialShowing());
}

// testAds is read when a request is made, so changing it on the running service affects the next
// request without reloading the scene.
TEST_F(AdmobAdsCustomTest, TestAdsUseThePublishedTestUnitsWhateverTheUnitFieldsHold) {
  startWithAds();
  game::AdmobAds_Custom& svc = *service();
  const struct {
    bool testAds;
    std::string banner, interstitial;
  } cases[] = {
      {true, std::string(sdk::ads::kTestBannerUnitId), std::string(sdk::ads::kTestInterstitialUnitId)},
      {false, "lan-pub-4728163950284716/2209475310", "lan-pub-4728163950284716/8146620937"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.testAds);
    svc.testAds = c.testAds;
    svc.RequestBanner();
    svc.RequestInterstitial();
    // RequestInterstitial drops the held ad at once, so this waits for the new one and cannot be
    // satisfied by the ad of the previous case.
    ASSERT_TRUE(runUntil([&] { return svc.IsInterstitialLoaded(); }, 2));
    EXPECT_EQ(svc.bannerView->unitId(), c.banner);
    EXPECT_EQ(svc.interstitial->unitId(), c.interstitial);
  }
}

TEST_F(AdmobAdsCustomTest, CustomSizesAreTruncatedAndACustomSettingStaysForLaterRequests) {
  // Size 5 is the custom one. 320.9 by 50.99 must become 320 by 50, where rounding would give 321
  // by 51.
  startWithAds(R"("AdmobAds_Custom.bannerAdSize": 5, "AdmobAds_Custom.customBannerSize": [320.9, 50.99])");
  game::AdmobAds_Custom& svc = *service();
  EXPECT_EQ(svc.bannerView->adSize().width(), 320);
  EXPECT_EQ(svc.bannerView->adSize().height(), 50);

  svc.RequestBannerWithCustomSetting(game::Banner_AdSizes::Adaptive, sdk::ads::AdPosition::Bottom);
  // The first pass checks the request made with the custom setting. The second checks the plain
  // RequestBanner that ends the first pass, which must use the stored size and position again.
  for (int request = 0; request < 2; ++request) {
    SCOPED_TRACE(request);
    EXPECT_EQ(svc.bannerAdSize, game::Banner_AdSizes::Adaptive);
    EXPECT_EQ(svc.adPosition, sdk::ads::AdPosition::Bottom);
    EXPECT_EQ(svc.bannerView->adSize().kind(), sdk::ads::AdSize::Kind::AnchoredAdaptive);
    EXPECT_EQ(svc.bannerView->adSize().width(), sdk::ads::AdSize::kFullWidth);
    EXPECT_EQ(svc.bannerView->position(), sdk::ads::AdPosition::Bottom);
    svc.RequestBanner();
  }
  // Four banners have been requested by now: one at start-up, one with the custom setting and two
  // in the loop.
  EXPECT_EQ(network().banners(ads().screen()).size(), 1u) << "each request replaces the held banner";
}

// A failed start is remembered as false and not left empty, so the later initializeAdmb call must
// not log a second attempt, and without a start no banner is requested.
TEST_F(AdmobAdsCustomTest, AFailedStartIsAnErrorAndIsNotTriedAgainInTheRun) {
  auto s = adSettings(ConsentRegion::NotRequired);
  s.startFails = true;
  installNetwork(s);
  loadSceneJson(serviceScene(), "Splash");
  ASSERT_TRUE(runUntil([&] { return logged("The ad SDK failed to start: it reported no start status."); }, 3));
  service()->initializeAdmb();
  runSeconds(2);
  EXPECT_EQ(logCount(kInitOnce), 1u);
  EXPECT_FALSE(logged(kBannerRequest));
  EXPECT_TRUE(network().banners(ads().screen()).empty());
  EXPECT_EQ(ads().serviceShared().isInitialized, std::optional<bool>(false));
}

// Just the prefix and the level are checked, since the rest of the line depends on the response.
TEST_F(AdmobAdsCustomTest, ALoadedInterstitialLogsItsResponse) {
  startWithAds();
  const auto line = lineStartingWith("Interstitial ad loaded with response : ");
  ASSERT_TRUE(line) << logText();
  EXPECT_EQ(line->level, engine::LogLevel::Info);
}

TEST_F(AdmobAdsCustomTest, AFailedInterstitialLoadIsAnErrorLineAndHoldsNothing) {
  auto s = adSettings(ConsentRegion::NotRequired);
  // With a fill rate of 0 no request is filled, so the load fails even though the start succeeds.
  s.fillRate = 0;
  installNetwork(s);
  loadSceneJson(serviceScene(), "Splash");
  std::optional<engine::LogLine> line;
  // The predicate also stores the line it finds, so the checks after the wait look at the very
  // line that ended it.
  ASSERT_TRUE(runUntil(
      [&] {
        line = lineStartingWith("Interstitial ad failed to load an ad with error : ");
        return line.has_value();
      },
      5))
      << logText();
  EXPECT_EQ(line->level, engine::LogLevel::Error);
  EXPECT_FALSE(service()->IsInterstitialLoaded());
  EXPECT_EQ(service()->interstitial, nullptr);
}

TEST_F(AdmobAdsCustomTest, AConsentUpdateErrorIsLoggedAndWithoutASettledStatusNothingStarts) {
  auto s = adSettings(ConsentRegion::Required);
  s.consentUpdateError = "The consent server cannot be reached.";
  installNetwork(s);
  loadSceneJson(serviceScene(), "Splash");
  // Two seconds are four times the latency. The checks that something was not logged mean little
  // unless that time has passed.
  runSeconds(2);
  const std::string text = "Failed to gather consent with error: The consent server cannot be reached.";
  int errorLines = 0;
  // The comparison adds 1 for a line with both the right text and the Error level, so the same
  // text logged at another level does not count.
  for (const auto& l : eng().log().lines()) errorLines += l.text == text && l.level == engine::LogLevel::Error;
  EXPECT_EQ(errorLines, 1) << logText();
  EXPECT_FALSE(logged(kCanRequestAds));
  EXPECT_FALSE(logged(kInitOnce));
}

}  // namespace

// What the ad network puts on screen: the consent dialog answered by mouse or keys, the
// interstitial with its close countdown, banners at their places, and the UI below kept from
// taking presses while a dialog or an interstitial is up.

#include "game/ads/ad_overlay.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "sdk/ads/ad_settings.h"
#include "sdk/ads/banner_view.h"
#include "sdk/ads/interstitial_ad.h"

namespace {

using sdk::ads::ConsentRegion;
using testing_support::adSettings;
using testing_support::AdsFixture;

// One button covering the whole screen below the overlay; pressing it switches "Switched" off.
const char* kScreen = R"({"objects": [
  {"name": "Switched", "components": [{"type": "ObjectSwitch"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Below", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "/Switched", "component": "ObjectSwitch", "method": "Toggle"}]}]}]}]})";

// Each test starts in a region that requires consent, with the button scene loaded under the
// overlay. "Switched" serves as the press detector: while it is still active, no click has got
// through to "Below".
class AdOverlayTest : public AdsFixture {
 protected:
  AdOverlayTest() {
    installNetwork(adSettings(ConsentRegion::Required));
    loadSceneJson(kScreen);
  }
  // Paths start below the overlay's own root, for example "Form", "Interstitial" or "Banners", and
  // not in the test scene, which obj() searches.
  engine::Object* part(const std::string& path) { return ads().overlay().root()->findChild(path); }
  // Brings the form up through the network itself, without the ad service. The reset comes first
  // so that a choice made in an earlier pass of a loop cannot settle the consent and keep the form
  // away. A failed ASSERT leaves this helper but not the test that called it.
  void openConsentForm() {
    network().consentInformation().reset();
    network().consentInformation().update({}, [] {}, {});
    // One second is twice the 0.5 s latency that adSettings gives by default, so the update has
    // time to finish before the form is asked for.
    runSeconds(1);
    network().consentInformation().loadAndShowConsentFormIfRequired({});
    ASSERT_TRUE(runUntil([&] { return network().isConsentFormOpen(); }, 2));
  }
  // Press and release are queued in separate frames, as clickOn does for the mouse, so the engine
  // sees the key down for one frame and then up.
  void tapKey(const std::string& key) {
    eng().input().queueKey(key, true);
    frames(1);
    eng().input().queueKey(key, false);
    frames(1);
  }
  engine::Rect rectOf(engine::Object* o) { return eng().system<engine::UiSystem>()->screenRect(*o); }
};

TEST_F(AdOverlayTest, TheConsentDialogBlocksTheUiBelowAndEnterAcceptsWhileEscapeDeclines) {
  const struct {
    const char* key;
    sdk::ads::ConsentChoice choice;
  } cases[] = {{"return", sdk::ads::ConsentChoice::Accepted}, {"escape", sdk::ads::ConsentChoice::Declined}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    openConsentForm();
    EXPECT_TRUE(part("Form")->activeInHierarchy());
    EXPECT_EQ(part("Form/Box/Title")->getComponent<engine::Text>()->text, "We value your privacy");
    EXPECT_EQ(part("Form/Box/Accept/Label")->getComponent<engine::Text>()->text, "Accept");
    // "Below" fills the screen, so this click lands at the screen's centre. It must neither reach
    // the button nor answer the form.
    clickOn(*obj("Canvas/Below"));
    EXPECT_TRUE(obj("Switched")->activeSelf()) << "the dialog's backdrop takes the press";
    EXPECT_TRUE(network().isConsentFormOpen());

    tapKey(c.key);
    EXPECT_FALSE(network().isConsentFormOpen());
    EXPECT_FALSE(part("Form")->activeSelf());
    EXPECT_EQ(network().consentInformation().choice(), c.choice);
    EXPECT_EQ(ads().overlay().showing(), std::nullopt);
  }
  // The same click that did nothing inside the loop now works, which shows that the dialog was
  // what held it back and not a badly wired button.
  clickOn(*obj("Canvas/Below"));
  EXPECT_FALSE(obj("Switched")->activeSelf()) << "with the dialog gone the UI takes presses again";
}

// The ad is loaded and shown straight from the network, so neither the service nor a consent
// answer takes part here.
TEST_F(AdOverlayTest, TheInterstitialsCloseControlAppearsAfterTheCountdown) {
  std::shared_ptr<sdk::ads::InterstitialAd> ad;
  sdk::ads::InterstitialAd::load(network(), std::string(sdk::ads::kTestInterstitialUnitId), {},
                                 [&](auto loaded, auto) { ad = loaded; });
  // The load answers through its callback in a later frame, so `ad` stays null until then and
  // show() has to wait for it.
  ASSERT_TRUE(runUntil([&] { return ad != nullptr; }, 2));
  ad->show();
  ASSERT_TRUE(network().isInterstitialShowing());
  EXPECT_TRUE(part("Interstitial")->activeInHierarchy());
  EXPECT_EQ(part("Interstitial/Card/Headline")->getComponent<engine::Text>()->text, "Test ad");
  EXPECT_EQ(part("Interstitial/Countdown")->getComponent<engine::Text>()->text, "Close (5)");
  EXPECT_FALSE(part("Interstitial/Close")->activeSelf());

  // The countdown starts at 5. After 2.5 s another 2.5 s remain, and the text gives that as 3, not
  // 2.
  runSeconds(2.5f);
  EXPECT_EQ(part("Interstitial/Countdown")->getComponent<engine::Text>()->text, "Close (3)");
  tapKey("return");
  clickOn(*obj("Canvas/Below"));
  EXPECT_TRUE(network().isInterstitialShowing()) << "neither Enter nor a press closes it early";
  EXPECT_TRUE(obj("Switched")->activeSelf());
  EXPECT_FALSE(ads().overlay().pressClose());

  // The two waits of 2.5 s and the four frames spent in tapKey and clickOn add up to slightly more
  // than 5 s, so the countdown is over when the close control is checked.
  runSeconds(2.5f);
  EXPECT_TRUE(part("Interstitial/Close")->activeSelf());
  EXPECT_FALSE(part("Interstitial/Countdown")->activeSelf());
  clickOn(*part("Interstitial/Close"));
  EXPECT_FALSE(network().isInterstitialShowing());
  EXPECT_FALSE(part("Interstitial")->activeSelf());
}

// Banner0 and Banner1 follow the order in which the two views are created: the bottom one first,
// then the top left one.
TEST_F(AdOverlayTest, BannersAreDrawnAtTheirPlacesWithTheUisOriginAtTheBottomAndTapsReachThem) {
  eng().device().setScreen(1280, 720, 96);
  sdk::ads::BannerView bottom(network(), std::string(sdk::ads::kTestBannerUnitId), sdk::ads::AdSize::banner(),
                              sdk::ads::AdPosition::Bottom);
  sdk::ads::BannerView topLeft(network(), std::string(sdk::ads::kTestBannerUnitId), sdk::ads::AdSize::mediumRectangle(),
                               sdk::ads::AdPosition::TopLeft);
  int clicks = 0;
  bottom.events().clicked.subscribe([&] { ++clicks; });
  bottom.loadAd({});
  topLeft.loadAd({});
  // One frame is far shorter than the 0.5 s latency, so the load is still under way when the
  // element is checked.
  frames(1);
  EXPECT_FALSE(part("Banners/Banner0")->activeSelf()) << "nothing is drawn before an ad has loaded";
  runSeconds(1);

  // With the screen at 1280 by 720, the bottom banner is centred at x = (1280 - 320) / 2 = 480 and
  // rests on y = 0. The origin is at the bottom, so a 250 high banner at the top starts at y = 720
  // - 250 = 470.
  const struct {
    const char* element;
    engine::Rect expected;
  } cases[] = {{"Banners/Banner0", {480, 0, 320, 50}}, {"Banners/Banner1", {0, 720 - 250, 300, 250}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_TRUE(part(c.element)->activeInHierarchy());
    const engine::Rect r = rectOf(part(c.element));
    EXPECT_NEAR(r.x, c.expected.x, 0.01);
    EXPECT_NEAR(r.y, c.expected.y, 0.01);
    EXPECT_NEAR(r.width, c.expected.width, 0.01);
    EXPECT_NEAR(r.height, c.expected.height, 0.01);
  }
  EXPECT_EQ(part("Banners/Banner0/Headline")->getComponent<engine::Text>()->text, "Test ad");

  // The banner's centre, (640, 25), also lies inside "Below", so this one click shows both that
  // the tap reaches the ad and that it goes no further.
  clickOn(*part("Banners/Banner0"));
  frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(obj("Switched")->activeSelf()) << "the banner took the press";

  // Hiding keeps the view and destroying ends it, but the overlay treats both alike: the element
  // is inactive after the next frame.
  bottom.hide();
  frames(1);
  EXPECT_FALSE(part("Banners/Banner0")->activeSelf());
  topLeft.destroy();
  frames(1);
  EXPECT_FALSE(part("Banners/Banner1")->activeSelf());
}

}  // namespace

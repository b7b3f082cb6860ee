/*
 * Tests how a banner loads, shows, fails, takes taps and goes away, with time moved by hand. A
 * load is due 0.5 seconds after loadAd(), and update(0) delivers what is already queued without
 * moving the clock. A banner belongs to the network passed to its constructor, so the tests look
 * at both sides: the banner's own state and events, and the lists the network gives for a screen.
 * Swapping the network has to come before creating the banners that use it.
 */
#include "sdk/ads/banner_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/ads/ad_network.h"

namespace sdk::ads {
namespace {

const std::string kUnit(kTestBannerUnitId);
constexpr ScreenSize kScreen{1280, 720};

// Turns the banner's events into words, so a test can check their order and count in one
// comparison. The handlers keep a reference to log, which has to stay alive for as long as
// update() may still deliver to this banner.
void record(BannerView& banner, std::vector<std::string>& log) {
  auto& e = banner.events();
  e.loaded.subscribe([&log] { log.push_back("loaded"); });
  e.loadFailed.subscribe([&log](const AdError& err) { log.push_back("failed: " + toString(err.code)); });
  e.paid.subscribe([&log](const AdValue&) { log.push_back("paid"); });
  e.impressionRecorded.subscribe([&log] { log.push_back("impression"); });
  e.clicked.subscribe([&log] { log.push_back("clicked"); });
  e.fullScreenContentOpened.subscribe([&log] { log.push_back("opened"); });
  e.fullScreenContentClosed.subscribe([&log] { log.push_back("closed"); });
}

class BannerViewTest : public ::testing::Test {
 protected:
  void makeNetwork(double fillRate) {
    AdNetworkSettings s;
    s.latencySeconds = 0.5;
    s.fillRate = fillRate;
    network_ = std::make_unique<AdNetwork>(s);
    network_->setRaiseEventsOnMainThread(true);
  }
  void SetUp() override { makeNetwork(1); }

  std::unique_ptr<AdNetwork> network_;
};

TEST_F(BannerViewTest, ShowsItselfOnceLoadedAtItsPlace) {
  BannerView banner(*network_, kUnit, AdSize::banner(), AdPosition::Bottom);
  std::vector<std::string> events;
  record(banner, events);
  banner.loadAd({});
  network_->update(0.4);
  EXPECT_FALSE(banner.isVisible());
  EXPECT_FALSE(banner.responseInfo());
  ASSERT_EQ(network_->banners(kScreen).size(), 1u);
  EXPECT_TRUE(network_->visibleBanners(kScreen).empty());

  network_->update(0.1);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid"}));
  EXPECT_TRUE(banner.isVisible());
  ASSERT_TRUE(banner.responseInfo());
  EXPECT_EQ(banner.responseInfo()->unitId, kUnit);
  // Centred along the bottom edge: x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
  EXPECT_EQ(banner.rect(kScreen), (PixelRect{480, 670, 320, 50}));
  const auto visible = network_->visibleBanners(kScreen);
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].rect, banner.rect(kScreen));
  EXPECT_EQ(visible[0].headline, "Test ad");
}

TEST_F(BannerViewTest, AHiddenBannerRecordsItsImpressionOnlyWhenShown) {
  BannerView banner(*network_, kUnit, AdSize::leaderboard(), AdPosition::Top);
  std::vector<std::string> events;
  record(banner, events);
  banner.hide();
  banner.loadAd({});
  network_->update(0.5);
  EXPECT_EQ(events, std::vector<std::string>{"loaded"});
  EXPECT_TRUE(banner.isLoaded());
  EXPECT_FALSE(banner.isVisible());
  ASSERT_EQ(network_->banners(kScreen).size(), 1u);
  EXPECT_FALSE(network_->banners(kScreen)[0].visible);

  // The second show() finds the impression already counted, so going back and forth adds nothing
  // to the log.
  banner.show();
  banner.hide();
  banner.show();
  network_->update(0);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid"})) << "one impression per loaded ad";
  EXPECT_TRUE(banner.isVisible());
}

TEST_F(BannerViewTest, FailedLoadsReportAndShowNothing) {
  makeNetwork(0);
  BannerView unfilled(*network_, kUnit, AdSize::banner(), AdPosition::Top);
  BannerView badSize(*network_, kUnit, AdSize::custom(0, 0), AdPosition::Top);
  std::vector<std::string> unfilledEvents;
  std::vector<std::string> badSizeEvents;
  record(unfilled, unfilledEvents);
  record(badSize, badSizeEvents);
  unfilled.loadAd({});
  badSize.loadAd({});
  // A zero size is refused without waiting for the latency, so update(0) is enough to report it,
  // while the unfilled load needs the full 0.5 seconds.
  network_->update(0);
  EXPECT_EQ(badSizeEvents, std::vector<std::string>{"failed: invalid request"});
  network_->update(0.5);
  EXPECT_EQ(unfilledEvents, std::vector<std::string>{"failed: no fill"});
  EXPECT_EQ(network_->banners(kScreen).size(), 2u) << "a failed banner still exists until destroyed";
  EXPECT_TRUE(network_->visibleBanners(kScreen).empty());
}

TEST_F(BannerViewTest, ANewerLoadSupersedesOneInFlight) {
  BannerView banner(*network_, kUnit, AdSize::banner(), AdPosition::Top);
  std::vector<std::string> events;
  record(banner, events);
  banner.loadAd({});
  // The first load would be due at 0.5 seconds. The second starts at 0.25 and is due at 0.75, so
  // silence at 0.5 shows that the first was dropped.
  network_->update(0.25);
  banner.loadAd({});
  network_->update(0.25);
  EXPECT_TRUE(events.empty());
  network_->update(0.25);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "impression", "paid"}));
}

TEST_F(BannerViewTest, DestroyedOrDroppedBannersLeaveTheScreenAndStaySilent) {
  BannerView destroyed(*network_, kUnit, AdSize::banner(), AdPosition::Top);
  std::vector<std::string> events;
  record(destroyed, events);
  destroyed.loadAd({});
  auto dropped = std::make_unique<BannerView>(*network_, kUnit, AdSize::banner(), AdPosition::Bottom);
  dropped->loadAd({});
  network_->update(0.25);
  // Both loads are half way through their latency here, and neither may complete once its banner
  // is gone.
  destroyed.destroy();
  dropped.reset();
  network_->update(0.25);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(network_->banners(kScreen).empty());
  destroyed.show();
  destroyed.loadAd({});
  network_->update(0.5);
  EXPECT_FALSE(destroyed.isVisible());
  EXPECT_TRUE(events.empty());

  // A banner that outlives the network is inert too.
  BannerView orphan(*network_, kUnit, AdSize::banner(), AdPosition::Top);
  network_.reset();
  orphan.loadAd({});
  orphan.show();
  EXPECT_FALSE(orphan.isVisible());
}

TEST_F(BannerViewTest, ScreenDependentSizesArePlacedForTheScreenAskedAbout) {
  BannerView adaptive(*network_, kUnit, AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
                      AdPosition::Bottom);
  BannerView custom(*network_, kUnit, AdSize::custom(250, 40), AdPosition::TopRight);
  BannerView smart(*network_, kUnit, AdSize::smartBanner(), AdPosition::Center);
  // Nothing is loaded in this test: the place follows from size, position and the screen passed
  // in. The adaptive height changes with the screen too, giving y = 720 - 90 = 630 here and 640 -
  // 54 = 586 on the narrow one.
  EXPECT_EQ(adaptive.rect(kScreen), (PixelRect{0, 630, 1280, 90}));
  EXPECT_EQ(adaptive.rect({360, 640}), (PixelRect{0, 586, 360, 54}));
  EXPECT_EQ(custom.rect(kScreen), (PixelRect{1030, 0, 250, 40}));
  EXPECT_EQ(smart.rect({480, 800}), (PixelRect{0, 375, 480, 50}));
  const auto listed = network_->banners(kScreen);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1].rect, custom.rect(kScreen));
}

TEST_F(BannerViewTest, ATapClicksTheTopmostVisibleBannerUnderIt) {
  BannerView lower(*network_, kUnit, AdSize::mediumRectangle(), AdPosition::Center);
  BannerView upper(*network_, kUnit, AdSize::banner(), AdPosition::Center);
  std::vector<std::string> lowerEvents;
  std::vector<std::string> upperEvents;
  lower.loadAd({});
  upper.loadAd({});
  network_->update(0.5);
  // Subscribing after the load keeps loaded, impression and paid out of the logs, leaving what the
  // taps cause.
  record(lower, lowerEvents);
  record(upper, upperEvents);

  // Both banners are centred and cover (640, 360); upper was created later and takes the tap. Its
  // 50 rows run from y = 335 to 384, so a tap at y = 250 reaches lower instead.
  EXPECT_TRUE(network_->tapBannerAt(kScreen, 640, 360));
  EXPECT_TRUE(network_->tapBannerAt(kScreen, 640, 250));  // inside the rectangle only
  EXPECT_FALSE(network_->tapBannerAt(kScreen, 10, 10));
  network_->update(0);
  EXPECT_EQ(upperEvents, (std::vector<std::string>{"clicked", "opened", "closed"}));
  EXPECT_EQ(lowerEvents, (std::vector<std::string>{"clicked", "opened", "closed"}));

  upper.hide();
  lowerEvents.clear();
  EXPECT_TRUE(network_->tapBannerAt(kScreen, 640, 360));
  network_->update(0);
  EXPECT_EQ(lowerEvents.size(), 3u);
}

}  // namespace
}  // namespace sdk::ads

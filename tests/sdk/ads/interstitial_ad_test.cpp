/*
 * Tests the life of a full-screen ad: loading, showing once, closing after a countdown, and being
 * dropped at awkward moments. Time is moved by hand through update(seconds), which completes
 * loads, counts down the close delay and runs event handlers; update(0) delivers without moving
 * the clock. A load ends in one callback with either an ad or an error. The network runs the
 * overlay, so it stays on screen after its ad is destroyed or released, and a second ad cannot
 * show until it is closed.
 */
#include "sdk/ads/interstitial_ad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/ad_network.h"

namespace sdk::ads {
namespace {

const std::string kUnit(kTestInterstitialUnitId);

// Holds the outcome of a load; calls tells a callback that has not come from one that came twice.
struct Loaded {
  std::shared_ptr<InterstitialAd> ad;
  std::optional<AdError> error;
  int calls = 0;
};

// The completion writes through a reference, so out must live until the load completes or the
// network is gone.
InterstitialAd::LoadCompletion into(Loaded& out) {
  return [&out](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
    ++out.calls;
    out.ad = std::move(ad);
    out.error = std::move(error);
  };
}

// Writes every event of the ad into one list, in the order the network raised them.
void record(InterstitialAd& ad, std::vector<std::string>& log) {
  auto& e = ad.events();
  // A payment without value gets its own word, so it fails a comparison that expects paid.
  e.paid.subscribe([&log](const AdValue& v) { log.push_back(v.valueMicros > 0 ? "paid" : "paid nothing"); });
  e.impressionRecorded.subscribe([&log] { log.push_back("impression"); });
  e.clicked.subscribe([&log] { log.push_back("clicked"); });
  e.fullScreenContentOpened.subscribe([&log] { log.push_back("opened"); });
  e.fullScreenContentClosed.subscribe([&log] { log.push_back("closed"); });
  e.fullScreenContentFailed.subscribe([&log](const AdError& err) { log.push_back("failed: " + toString(err.code)); });
}

class InterstitialAdTest : public ::testing::Test {
 protected:
  void makeNetwork(AdNetworkSettings s) {
    network_ = std::make_unique<AdNetwork>(s);
    network_->setRaiseEventsOnMainThread(true);
  }
  void SetUp() override {
    AdNetworkSettings s;
    s.latencySeconds = 0.5;
    s.interstitialCloseDelaySeconds = 5;
    makeNetwork(s);
  }
  // Moves the clock by 0.5 seconds, which also completes other loads that are due and counts down
  // an open overlay. The latency may be no longer than that, because the completion refers to a
  // local that is gone on return.
  std::shared_ptr<InterstitialAd> loadOne() {
    Loaded loaded;
    InterstitialAd::load(*network_, kUnit, {}, into(loaded));
    network_->update(0.5);
    return loaded.ad;
  }

  std::unique_ptr<AdNetwork> network_;
};

TEST_F(InterstitialAdTest, LoadsOnceTheLatencyHasPassed) {
  Loaded loaded;
  InterstitialAd::load(*network_, kUnit, {}, into(loaded));
  // 0.25 + 0.24 = 0.49 stays under the latency of 0.5; the last 0.01 reaches it.
  network_->update(0.25);
  network_->update(0.24);
  EXPECT_EQ(loaded.calls, 0);
  network_->update(0.01);
  ASSERT_EQ(loaded.calls, 1);
  ASSERT_TRUE(loaded.ad);
  EXPECT_FALSE(loaded.error);
  EXPECT_TRUE(loaded.ad->canShowAd());

  const ResponseInfo& info = loaded.ad->responseInfo();
  EXPECT_EQ(info.unitId, kUnit);
  EXPECT_EQ(info.adapterName, kLocalAdapterName);
  EXPECT_FALSE(info.responseId.empty());
  EXPECT_NE(info.toString().find(info.responseId), std::string::npos);
  EXPECT_NE(loadOne()->responseInfo().responseId, info.responseId);
}

TEST_F(InterstitialAdTest, ALoadAskedForFromACallbackCompletesNoEarlierThanTheNextUpdate) {
  AdNetworkSettings s;
  s.latencySeconds = 0;
  makeNetwork(s);
  Loaded second;
  InterstitialAd::load(*network_, kUnit, {},
                       [&](auto, auto) { InterstitialAd::load(*network_, kUnit, {}, into(second)); });
  // With no latency the second load is due as soon as it is asked for. It still waits for another
  // update, although this one covers a whole second, so a callback that keeps loading cannot hold
  // update() in a loop.
  network_->update(1);
  EXPECT_EQ(second.calls, 0);
  network_->update(0);
  EXPECT_EQ(second.calls, 1);
}

// The fill pattern of a run of loads, as '+' for an ad and '-' for an error.
std::string fillPattern(double fillRate, std::uint64_t seed, int loads) {
  AdNetworkSettings s;
  s.fillRate = fillRate;
  s.seed = seed;
  s.latencySeconds = 0;
  AdNetwork network(s);
  std::string pattern;
  for (int i = 0; i < loads; ++i) {
    InterstitialAd::load(network, kUnit, {}, [&](auto ad, auto error) {
      // No ad and an error compares true with false; an ad and no error compares false with true.
      // Both or neither would make the sides equal and fail.
      EXPECT_NE(ad == nullptr, !error.has_value()) << "exactly one of ad and error";
      pattern += ad ? '+' : '-';
    });
  }
  network.update(0);
  return pattern;
}

TEST_F(InterstitialAdTest, FillFollowsTheRateAndRepeatsUnderTheSameSeed) {
  const std::string half = fillPattern(0.5, 7, 60);
  EXPECT_EQ(half, fillPattern(0.5, 7, 60));
  EXPECT_NE(half, fillPattern(0.5, 8, 60));
  // At a rate of 0.5, 60 independent loads average 30 fills with a standard deviation of about
  // 3.9, so the bounds leave wide room on both sides. The rates 1 and 0 leave none.
  const auto filled = std::count(half.begin(), half.end(), '+');
  EXPECT_GT(filled, 15);
  EXPECT_LT(filled, 45);
  EXPECT_EQ(fillPattern(1, 7, 20), std::string(20, '+'));
  EXPECT_EQ(fillPattern(0, 7, 20), std::string(20, '-'));
}

TEST_F(InterstitialAdTest, AnUnfilledLoadReportsTheConfiguredError) {
  const struct {
    LoadErrorKind kind;
    AdErrorCode code;
  } cases[] = {{LoadErrorKind::NoFill, AdErrorCode::NoFill},
               {LoadErrorKind::NetworkError, AdErrorCode::NetworkError},
               {LoadErrorKind::InternalError, AdErrorCode::InternalError}};
  for (const auto& c : cases) {
    // The latency is left at its default, which the update(0.5) below has to cover.
    AdNetworkSettings s;
    s.fillRate = 0;
    s.loadError = c.kind;
    makeNetwork(s);
    Loaded loaded;
    InterstitialAd::load(*network_, kUnit, {}, into(loaded));
    network_->update(0.5);
    ASSERT_TRUE(loaded.error) << toString(c.kind);
    EXPECT_FALSE(loaded.ad);
    EXPECT_EQ(loaded.error->code, c.code);
    EXPECT_NE(loaded.error->toString().find(loaded.error->message), std::string::npos);
  }
  Loaded invalid;
  InterstitialAd::load(*network_, "", {}, into(invalid));
  // An invalid request is refused without the latency, so no time has to pass.
  network_->update(0);
  ASSERT_TRUE(invalid.error);
  EXPECT_EQ(invalid.error->code, AdErrorCode::InvalidRequest);
}

TEST_F(InterstitialAdTest, AShownAdIsSpentAndClosesOnlyAfterTheCountdown) {
  auto ad = loadOne();
  ASSERT_TRUE(ad);
  std::vector<std::string> events;
  record(*ad, events);

  ad->show();
  EXPECT_TRUE(events.empty()) << "events come from update(), not from show()";
  EXPECT_FALSE(ad->canShowAd());
  EXPECT_TRUE(network_->isInterstitialShowing());
  network_->update(0);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid"}));

  ad->show();
  network_->update(0);
  EXPECT_EQ(events.back(), "failed: ad already used");

  auto view = network_->interstitialView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->headline, "Test ad");
  EXPECT_DOUBLE_EQ(view->remainingCloseSeconds, 5);
  // The view is live: the network counts it down from 5 to 2 while the test holds it. Closing is
  // refused until it reaches 0, but a click counts before that.
  network_->update(3);
  EXPECT_DOUBLE_EQ(view->remainingCloseSeconds, 2);
  EXPECT_FALSE(view->canClose());
  EXPECT_FALSE(network_->closeInterstitial());
  EXPECT_TRUE(network_->clickInterstitial());
  network_->update(2);
  EXPECT_TRUE(view->canClose());
  ASSERT_TRUE(network_->closeInterstitial());
  EXPECT_FALSE(network_->isInterstitialShowing());
  network_->update(0);
  EXPECT_EQ(events,
            (std::vector<std::string>{"opened", "impression", "paid", "failed: ad already used", "clicked", "closed"}));
  EXPECT_FALSE(ad->canShowAd());
}

TEST_F(InterstitialAdTest, ADestroyedAdCannotShowAndReportsNothingMore) {
  auto idle = loadOne();
  std::vector<std::string> idleEvents;
  record(*idle, idleEvents);
  idle->destroy();
  EXPECT_FALSE(idle->canShowAd());
  idle->show();
  network_->update(0);
  EXPECT_FALSE(network_->isInterstitialShowing());
  EXPECT_TRUE(idleEvents.empty());

  // Destroyed while on screen: the player still closes the overlay, but the ad stays silent.
  auto shown = loadOne();
  std::vector<std::string> events;
  record(*shown, events);
  shown->show();
  // Destroyed before any update() could deliver opened, impression and paid, so none of them may
  // be heard later.
  shown->destroy();
  network_->update(5);
  EXPECT_TRUE(network_->isInterstitialShowing());
  EXPECT_TRUE(network_->closeInterstitial());
  network_->update(0);
  EXPECT_TRUE(events.empty());
}

TEST_F(InterstitialAdTest, DroppingAnAdWithEventsStillQueuedIsSafe) {
  auto ad = loadOne();
  int heard = 0;
  ad->events().impressionRecorded.subscribe([&] { ++heard; });
  ad->show();
  ad.reset();
  network_->update(5);
  EXPECT_EQ(heard, 0);
  // The overlay must be closed before the next part, or showing held would be refused as busy.
  EXPECT_TRUE(network_->closeInterstitial());
  network_->update(0);

  // The holder lets go of the ad from inside one of its own handlers.
  std::shared_ptr<InterstitialAd> held = loadOne();
  // The handler releases the very ad whose event is being raised. Paid comes later in the same
  // update and must not be heard, so delivery has to notice that the ad is gone.
  held->events().fullScreenContentOpened.subscribe([&] { held.reset(); });
  held->events().paid.subscribe([&](const AdValue&) { ++heard; });
  held->show();
  network_->update(0);
  EXPECT_FALSE(held);
  EXPECT_EQ(heard, 0);
}

TEST_F(InterstitialAdTest, ALoadStillPendingWhenTheNetworkGoesIsDropped) {
  Loaded loaded;
  InterstitialAd::load(*network_, kUnit, {}, into(loaded));
  auto ad = loadOne();  // completes the load above as well
  // This load is the one that is dropped, so calls stays at 1.
  InterstitialAd::load(*network_, kUnit, {}, into(loaded));
  network_.reset();
  EXPECT_EQ(loaded.calls, 1);
  ASSERT_TRUE(ad);
  EXPECT_FALSE(ad->canShowAd()) << "an ad that outlives its network is inert";
  ad->show();
  ad->destroy();
}

TEST_F(InterstitialAdTest, OnlyOneFullScreenAdShowsAtATime) {
  auto first = loadOne();
  auto second = loadOne();
  std::vector<std::string> events;
  record(*second, events);
  first->show();
  second->show();
  network_->update(0);
  EXPECT_EQ(events, std::vector<std::string>{"failed: full-screen content busy"});
  EXPECT_TRUE(second->canShowAd()) << "a show that could not start does not spend the ad";
}

// Keeps the view and the controls as a UI would, and ignores the forms, which these tests do not
// open.
class OverlayPresenter : public FormPresenter {
 public:
  void showConsentForm(const ConsentFormView&, std::function<void(bool)>) override {}
  void showPrivacyOptionsForm(const PrivacyOptionsFormView&, std::function<void(bool)>) override {}
  void showInterstitial(std::shared_ptr<const InterstitialView> v, InterstitialControls c) override {
    view = std::move(v);
    controls = std::move(c);
  }
  void dismiss(Presentation what) override { dismissed.push_back(what); }

  std::shared_ptr<const InterstitialView> view;
  InterstitialControls controls;
  std::vector<Presentation> dismissed;
};

TEST_F(InterstitialAdTest, ThePresenterDrawsTheOverlayAndItsCloseControlWaitsForTheCountdown) {
  OverlayPresenter presenter;
  network_->setFormPresenter(&presenter);
  auto ad = loadOne();
  std::vector<std::string> events;
  record(*ad, events);
  ad->show();
  ASSERT_TRUE(presenter.view);
  EXPECT_DOUBLE_EQ(presenter.view->closeDelaySeconds, 5);
  // The click goes through during the countdown, while close does nothing until the full 5 seconds
  // have passed.
  presenter.controls.click();
  presenter.controls.close();
  EXPECT_TRUE(network_->isInterstitialShowing());
  network_->update(5);
  presenter.controls.close();
  EXPECT_FALSE(network_->isInterstitialShowing());
  EXPECT_EQ(presenter.dismissed, std::vector<Presentation>{Presentation::Interstitial});
  network_->update(0);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid", "clicked", "closed"}));
  // The fixture's network outlives this local presenter, so it must let go of the pointer first.
  network_->setFormPresenter(nullptr);
}

TEST_F(InterstitialAdTest, ChildDirectedRequestsAreNeverPersonalised) {
  AdNetworkSettings s;
  // Consent is settled without a form in this region, so the two loads below differ in the
  // child-directed tag alone.
  s.consentRegion = ConsentRegion::NotRequired;
  s.latencySeconds = 0.5;
  makeNetwork(s);
  network_->consentInformation().update({}, {}, {});
  network_->update(0.5);
  EXPECT_TRUE(loadOne()->responseInfo().personalized);
  RequestConfiguration config;
  config.tagForChildDirectedTreatment = Tag::True;
  network_->setRequestConfiguration(config);
  EXPECT_FALSE(loadOne()->responseInfo().personalized);
}

}  // namespace
}  // namespace sdk::ads

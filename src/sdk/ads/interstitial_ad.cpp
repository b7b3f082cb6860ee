/*
 * Loads a full-screen ad and shows it through the network core, which owns the clock, the random
 * draws and the single on-screen slot. A load ends in a completion carrying either a new ad or an
 * error, and a show ends in events on the ad. Both travel through the core's deliver queue, so app
 * code does not run inside the call that caused it. The ad refers to the core weakly, and its
 * shown and destroyed flags are set once and not cleared.
 */
#include "sdk/ads/interstitial_ad.h"

#include <utility>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_settings.h"
#include "sdk/ads/network_core.h"

namespace sdk::ads {

namespace {

// Revenue per impression, in micros of a dollar.
constexpr std::int64_t kMinValueMicros = 8'000;
constexpr std::int64_t kMaxValueMicros = 60'000;

}  // namespace

void InterstitialAd::load(AdNetwork& network, const std::string& unitId, const AdRequest& /*request*/,
                          LoadCompletion completion) {
  if (!completion) completion = [](const std::shared_ptr<InterstitialAd>&, const std::optional<AdError>&) {};
  detail::NetworkCore* core = network.core_.get();
  if (unitId.empty()) {
    // Holding the raw pointer works because the core owns its timers and runs them from its own
    // update. Even a zero delay waits for an update, so the caller has returned from load before
    // the error arrives.
    core->after(0, [core, completion] {
      core->deliver([completion] {
        completion(nullptr, AdError{AdErrorCode::InvalidRequest, "The ad unit id is empty."});
      });
    });
    return;
  }
  // Drawn at the call, not when the latency ends, so fills follow the order of load calls.
  const bool fills = core->drawFill();
  std::weak_ptr<detail::NetworkCore> weak = network.core_;
  core->afterLatency([core, weak, unitId, fills, completion] {
    if (!fills) {
      core->deliver([completion, error = core->loadError()] { completion(nullptr, error); });
      return;
    }
    auto ad = std::make_shared<InterstitialAd>(Key{}, weak, core->newResponse(unitId),
                                               core->drawAdValue(kMinValueMicros, kMaxValueMicros));
    core->deliver([completion, ad] { completion(ad, std::nullopt); });
  });
}

InterstitialAd::InterstitialAd(Key, std::weak_ptr<detail::NetworkCore> core, ResponseInfo response, AdValue value)
    : core_(std::move(core)), response_(std::move(response)), value_(std::move(value)) {}

bool InterstitialAd::canShowAd() const { return !shown_ && !destroyed_ && !core_.expired(); }

void InterstitialAd::show() {
  auto core = core_.lock();
  if (!core || destroyed_) return;
  if (shown_) {
    raiseLater([](InterstitialEvents& e) {
      e.fullScreenContentFailed.raise({AdErrorCode::AdAlreadyUsed, "This ad has already been shown; load a new one."});
    });
    return;
  }
  InterstitialView view;
  view.unitId = response_.unitId;
  view.headline = isTestUnit(response_.unitId) ? "Test ad" : "Advertisement";
  view.body = "An ad served by the local ad network.";
  view.adapterName = response_.adapterName;
  view.responseId = response_.responseId;
  std::weak_ptr<InterstitialAd> self = weak_from_this();
  // The core stores these callbacks for as long as the overlay is up, so they hold the ad weakly
  // and do not keep a dropped one alive. Going through raiseLater again keeps app handlers out of
  // the presenter's own click or close call.
  auto later = [self](void (*raise)(InterstitialEvents&)) {
    return [self, raise] {
      if (auto ad = self.lock()) ad->raiseLater(raise);
    };
  };
  const bool opened =
      core->openInterstitial(std::move(view), later([](InterstitialEvents& e) { e.fullScreenContentClosed.raise(); }),
                             later([](InterstitialEvents& e) { e.clicked.raise(); }));
  if (!opened) {
    raiseLater([](InterstitialEvents& e) {
      e.fullScreenContentFailed.raise({AdErrorCode::FullScreenBusy, "Other full-screen content is showing."});
    });
    return;
  }
  // Set only after the core accepted the overlay: an ad refused because the screen was busy is not
  // spent and can be shown later.
  shown_ = true;
  raiseLater([](InterstitialEvents& e) { e.fullScreenContentOpened.raise(); });
  raiseLater([](InterstitialEvents& e) { e.impressionRecorded.raise(); });
  raiseLater([value = value_](InterstitialEvents& e) { e.paid.raise(value); });
}

void InterstitialAd::destroy() { destroyed_ = true; }

// The destroyed flag is tested at delivery as well as in show(), so events queued before destroy()
// are dropped too.
void InterstitialAd::raiseLater(std::function<void(InterstitialEvents&)> raise) {
  auto core = core_.lock();
  if (!core) return;
  std::weak_ptr<InterstitialAd> self = weak_from_this();
  core->deliver([self, raise = std::move(raise)] {
    auto ad = self.lock();
    if (!ad || ad->destroyed_) return;
    raise(ad->events_);
  });
}

}  // namespace sdk::ads

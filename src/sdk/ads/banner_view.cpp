/*
 * Runs a banner's life: load, show, hide, click and destroy. The view is a thin handle on a shared
 * state; callbacks handed to the network core hold that state weakly and check on arrival that it
 * still exists and is not destroyed. A successful load stores the response and revenue, then
 * counts the impression if the banner is visible, otherwise show() does so later.
 */
#include "sdk/ads/banner_view.h"

#include <utility>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_settings.h"
#include "sdk/ads/network_core.h"

namespace sdk::ads {

namespace {

// Revenue per impression, in micros of a dollar; banners earn far less than full-screen ads.
constexpr std::int64_t kMinValueMicros = 500;
constexpr std::int64_t kMaxValueMicros = 4'000;

}  // namespace

namespace detail {

BannerPlacement BannerState::placement(ScreenSize screen) const {
  return {unitId, isTestUnit(unitId) ? "Test ad" : "Advertisement", bannerRect(size.resolve(screen), position, screen),
          loaded, isVisible()};
}

// Events go through the core instead of being raised in place. The destroyed check is made when
// the function runs, so destroying the banner also silences events handed over earlier. The locked
// pointer keeps the state alive while handlers run, even if one of them deletes the view.
void BannerState::raiseLater(std::function<void(BannerEvents&)> raise) {
  auto c = core.lock();
  if (!c) return;
  std::weak_ptr<BannerState> self = weak_from_this();
  c->deliver([self, raise = std::move(raise)] {
    auto banner = self.lock();
    if (!banner || banner->destroyed) return;
    raise(banner->events);
  });
}

// Counts once per loaded ad: hiding and showing again adds nothing until the next successful load
// clears the flag.
void BannerState::recordImpressionIfVisible() {
  if (!isVisible() || impressionRecorded) return;
  impressionRecorded = true;
  raiseLater([](BannerEvents& e) { e.impressionRecorded.raise(); });
  // The value is copied now, so a later load that replaces it cannot alter this event.
  raiseLater([v = value](BannerEvents& e) { e.paid.raise(v); });
}

// With no browser here the landing page opens and the player is straight back.
void BannerState::click() {
  raiseLater([](BannerEvents& e) { e.clicked.raise(); });
  raiseLater([](BannerEvents& e) { e.fullScreenContentOpened.raise(); });
  raiseLater([](BannerEvents& e) { e.fullScreenContentClosed.raise(); });
}

}  // namespace detail

BannerView::BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position)
    : state_(std::make_shared<detail::BannerState>(network.core_, std::move(unitId), size, position)) {
  network.core_->addBanner(state_);
}

BannerView::~BannerView() { destroy(); }

void BannerView::loadAd(const AdRequest& /*request*/) {
  auto core = state_->core.lock();
  if (!core || state_->destroyed) return;
  // Numbers the loads so that a late completion can tell it was superseded: load 1 finds the
  // counter at 2 and stops. An invalid size takes a number too, and so also cancels a load in
  // flight.
  const std::uint64_t generation = ++state_->loadGeneration;
  std::weak_ptr<detail::BannerState> weak = state_;
  detail::NetworkCore* c = core.get();
  if (!state_->size.isValid()) {
    const std::string message =
        "Invalid ad size " + std::to_string(state_->size.width()) + "x" + std::to_string(state_->size.height()) + ".";
    c->after(0, [weak, generation, message] {
      auto s = weak.lock();
      if (!s || s->destroyed || s->loadGeneration != generation) return;
      s->raiseLater([message](BannerEvents& e) { e.loadFailed.raise({AdErrorCode::InvalidRequest, message}); });
    });
    return;
  }
  // Drawn at the request, not on completion, so a superseded load still uses up its draw.
  const bool fills = c->drawFill();
  c->afterLatency([weak, generation, c, fills] {
    auto s = weak.lock();
    if (!s || s->destroyed || s->loadGeneration != generation) return;
    if (!fills) {
      s->raiseLater([error = c->loadError()](BannerEvents& e) { e.loadFailed.raise(error); });
      return;
    }
    s->loaded = true;
    s->response = c->newResponse(s->unitId);
    s->value = c->drawAdValue(kMinValueMicros, kMaxValueMicros);
    // The flag must be cleared and the value drawn before the impression check below, which reads
    // both.
    s->impressionRecorded = false;
    s->raiseLater([](BannerEvents& e) { e.loaded.raise(); });
    s->recordImpressionIfVisible();
  });
}

void BannerView::show() {
  if (state_->destroyed) return;
  state_->hidden = false;
  state_->recordImpressionIfVisible();
}

void BannerView::hide() { state_->hidden = true; }

// Only marks the state; the accessors keep working until the view itself goes.
void BannerView::destroy() { state_->destroyed = true; }

PixelRect BannerView::rect(ScreenSize screen) const {
  return bannerRect(state_->size.resolve(screen), state_->position, screen);
}

}  // namespace sdk::ads

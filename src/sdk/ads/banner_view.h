#pragma once
// A banner at a fixed place on the screen. It shows itself once an ad has loaded unless the app
// hid it, and keeps showing its last ad while a new one loads or after a later load fails. The
// app owns the view; destroying it (or the view going away) takes the banner off the screen and
// discards any events still queued for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "sdk/ads/ad_event.h"
#include "sdk/ads/ad_size.h"
#include "sdk/ads/ad_types.h"
#include "sdk/ads/form_presenter.h"

namespace sdk::ads {

class AdNetwork;

namespace detail {
class NetworkCore;
}

struct BannerEvents {
  AdEvent<> loaded;
  AdEvent<AdError> loadFailed;
  AdEvent<AdValue> paid;
  AdEvent<> impressionRecorded;
  AdEvent<> clicked;
  AdEvent<> fullScreenContentOpened;  // the landing page of a clicked banner opened
  AdEvent<> fullScreenContentClosed;  // and the player is back
};

namespace detail {

// What the network needs of a banner to list and tap it; the view owns it, the network holds it weakly.
struct BannerState : std::enable_shared_from_this<BannerState> {
  BannerState(std::weak_ptr<NetworkCore> core, std::string unitId, AdSize size, AdPosition position)
      : core(std::move(core)), unitId(std::move(unitId)), size(size), position(position) {}

  std::weak_ptr<NetworkCore> core;
  std::string unitId;
  AdSize size;
  AdPosition position;
  BannerEvents events;
  bool hidden = false;
  bool destroyed = false;
  bool loaded = false;
  bool impressionRecorded = false;  // for the ad now loaded
  std::uint64_t loadGeneration = 0;
  std::optional<ResponseInfo> response;
  AdValue value;

  bool isVisible() const { return loaded && !hidden && !destroyed; }
  BannerPlacement placement(ScreenSize screen) const;
  void raiseLater(std::function<void(BannerEvents&)> raise);
  void recordImpressionIfVisible();
  void click();
};

}  // namespace detail

class BannerView {
 public:
  BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // Completes after the network's latency with the loaded or the load-failed event. A newer load
  // supersedes one still in flight. A size no ad can have fails as an invalid request.
  void loadAd(const AdRequest& request);
  void show();
  void hide();
  void destroy();

  bool isVisible() const { return state_->isVisible(); }
  bool isLoaded() const { return state_->loaded; }
  bool isDestroyed() const { return state_->destroyed; }
  const std::string& unitId() const { return state_->unitId; }
  const AdSize& adSize() const { return state_->size; }
  AdPosition position() const { return state_->position; }
  PixelSize pixelSize(ScreenSize screen) const { return state_->size.resolve(screen); }
  PixelRect rect(ScreenSize screen) const;
  // None until an ad has loaded.
  std::optional<ResponseInfo> responseInfo() const { return state_->response; }
  BannerEvents& events() { return state_->events; }

 private:
  std::shared_ptr<detail::BannerState> state_;
};

}  // namespace sdk::ads

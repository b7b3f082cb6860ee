#pragma once
// A full-screen ad. It is loaded through the static load(), shown once, and then spent: an ad that
// has been shown (or destroyed) can never be shown again. The app holds it by shared pointer and
// may drop it at any moment; events still queued for a dropped or destroyed ad are discarded.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/ads/ad_event.h"
#include "sdk/ads/ad_types.h"

namespace sdk::ads {

class AdNetwork;

namespace detail {
class NetworkCore;
}

struct InterstitialEvents {
  AdEvent<AdValue> paid;
  AdEvent<> impressionRecorded;
  AdEvent<> clicked;
  AdEvent<> fullScreenContentOpened;
  AdEvent<> fullScreenContentClosed;
  AdEvent<AdError> fullScreenContentFailed;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Exactly one of the two is set.
  using LoadCompletion = std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;

  // Completes after the network's latency; whether it fills is drawn now, from the network's seed
  // and fill rate. An empty unit id fails as an invalid request.
  static void load(AdNetwork& network, const std::string& unitId, const AdRequest& request, LoadCompletion completion);

  // Only load() can make one.
  InterstitialAd(Key, std::weak_ptr<detail::NetworkCore> core, ResponseInfo response, AdValue value);
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  bool canShowAd() const;
  // Puts the overlay up and raises opened, impression and paid. An ad that cannot be shown raises
  // the failed event instead; a destroyed one stays silent.
  void show();
  // Silences the ad for good. An overlay already on screen stays until the player closes it, as a
  // full-screen ad on a device does, but reports nothing more.
  void destroy();
  bool isDestroyed() const { return destroyed_; }

  const ResponseInfo& responseInfo() const { return response_; }
  const std::string& unitId() const { return response_.unitId; }
  InterstitialEvents& events() { return events_; }

 private:
  void raiseLater(std::function<void(InterstitialEvents&)> raise);

  std::weak_ptr<detail::NetworkCore> core_;
  ResponseInfo response_;
  AdValue value_;
  InterstitialEvents events_;
  bool shown_ = false;
  bool destroyed_ = false;
};

}  // namespace sdk::ads

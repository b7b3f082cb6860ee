#pragma once
// The local ad network's entry point. The app owns one AdNetwork and passes it to whoever needs
// ads; there is no global instance. The network never blocks and starts no threads: the app calls
// update() once per frame on the main thread with the real seconds since the last frame, and every
// callback (start-up, consent, load results, ad events, executor work) runs from there.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sdk/ads/ad_settings.h"
#include "sdk/ads/ad_size.h"
#include "sdk/ads/ad_types.h"
#include "sdk/ads/consent_information.h"
#include "sdk/ads/form_presenter.h"
#include "sdk/ads/main_thread_executor.h"

namespace sdk::ads {

namespace detail {
class NetworkCore;
}

class AdNetwork {
 public:
  using InitializationCompletion = std::function<void(const std::optional<InitializationStatus>& status)>;

  // The consent status is read from consentFile (none kept when empty). Settings out of range are
  // reported and clamped. Problems that reach no callback go to reportError (stderr by default).
  explicit AdNetwork(AdNetworkSettings settings = {}, std::filesystem::path consentFile = {},
                     ErrorReporter reportError = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  const AdNetworkSettings& settings() const;

  // One frame: realSeconds since the previous call (negative counts as 0). A call from inside a
  // callback that update() is running does nothing.
  void update(double realSeconds);
  double now() const;  // real seconds counted by update()

  // Queues every callback for the executor's step of update(), in order with work the app hands
  // the executor. When off, callbacks run earlier in update(), in the phase where a device would
  // raise them on the network's own thread; they still never run inside the app's calls.
  void setRaiseEventsOnMainThread(bool on);
  bool raisesEventsOnMainThread() const;
  MainThreadExecutor& mainThreadExecutor();

  // Starts the network; after the latency the completion gets the adapters' states, or no status
  // when the network is set to fail its start. Calls after a completed start complete at once
  // (from the next update) with the same status.
  void initialize(InitializationCompletion completion);
  bool isInitialized() const;
  void setRequestConfiguration(RequestConfiguration configuration);
  const RequestConfiguration& requestConfiguration() const;

  ConsentInformation& consentInformation() { return consent_; }

  // The app's UI for forms and interstitials (not owned; may be null, and then forms and overlays
  // still open and wait for the programmatic calls below).
  void setFormPresenter(FormPresenter* presenter);
  std::optional<Presentation> presentation() const;

  // For the script driver and tools, alongside the presenter.
  bool isConsentFormOpen() const;
  bool isPrivacyOptionsFormOpen() const;
  // Answers whichever consent-module form is open (consent or privacy options); false if none is.
  bool answerConsentForm(bool accepted);
  bool isInterstitialShowing() const;
  std::shared_ptr<const InterstitialView> interstitialView() const;
  // The overlay's close control: false when none is up or its countdown still runs.
  bool closeInterstitial();
  bool clickInterstitial();

  // Every banner that exists and is not destroyed, in drawing order, and the visible ones.
  std::vector<BannerPlacement> banners(ScreenSize screen) const;
  std::vector<BannerPlacement> visibleBanners(ScreenSize screen) const;
  // A tap on the screen; clicks the topmost visible banner under it, if any.
  bool tapBannerAt(ScreenSize screen, int x, int y);

 private:
  friend class InterstitialAd;
  friend class BannerView;

  std::shared_ptr<detail::NetworkCore> core_;
  ConsentInformation consent_;
};

}  // namespace sdk::ads

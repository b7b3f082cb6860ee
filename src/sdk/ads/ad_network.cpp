/*
 * Passes the app's calls on to one shared NetworkCore, which holds the clock, the settings and
 * whatever form or ad is on screen. Construction settles the error reporter and the settings
 * before the core is made from them. Banner lists and taps are worked out here, from the core's
 * live banners placed on the screen size the caller gives.
 */
#include "sdk/ads/ad_network.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "sdk/ads/banner_view.h"
#include "sdk/ads/network_core.h"

namespace sdk::ads {

namespace {

// Later code can then call the reporter without a check; calling an empty std::function would
// throw.
ErrorReporter orStderr(ErrorReporter report) {
  if (report) return report;
  return [](const std::string& message) { std::cerr << "ads: " << message << '\n'; };
}

// NaN and the infinities take the fallback, since std::clamp would let NaN through; a finite value
// out of range goes to the nearer bound.
double clampedOr(double value, double lo, double hi, double fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

// Changes settings only when validate finds a problem. A fill rate of 1.5 becomes 1 and one of NaN
// the default; HUGE_VAL as the upper bound leaves a finite delay without a ceiling.
AdNetworkSettings usable(AdNetworkSettings s, const ErrorReporter& report) {
  if (const std::string problem = validate(s); !problem.empty()) {
    report("ad settings: " + problem + "; using the nearest usable value");
    const AdNetworkSettings defaults;
    s.fillRate = clampedOr(s.fillRate, 0, 1, defaults.fillRate);
    s.latencySeconds = clampedOr(s.latencySeconds, 0, HUGE_VAL, defaults.latencySeconds);
    s.interstitialCloseDelaySeconds =
        clampedOr(s.interstitialCloseDelaySeconds, 0, HUGE_VAL, defaults.interstitialCloseDelaySeconds);
  }
  return s;
}

std::shared_ptr<detail::NetworkCore> makeCore(AdNetworkSettings settings, ErrorReporter report) {
  // The reporter is settled first because usable may call it right away.
  report = orStderr(std::move(report));
  settings = usable(std::move(settings), report);
  return std::make_shared<detail::NetworkCore>(std::move(settings), std::move(report));
}

}  // namespace

// core_ is declared before consent_, so it is built first and can be handed over here; swapping
// the members in the class would break that.
AdNetwork::AdNetwork(AdNetworkSettings settings, std::filesystem::path consentFile, ErrorReporter reportError)
    : core_(makeCore(std::move(settings), std::move(reportError))), consent_(core_, std::move(consentFile)) {}

AdNetwork::~AdNetwork() = default;

const AdNetworkSettings& AdNetwork::settings() const { return core_->settings(); }
void AdNetwork::update(double realSeconds) { core_->update(realSeconds); }
double AdNetwork::now() const { return core_->now(); }

void AdNetwork::setRaiseEventsOnMainThread(bool on) { core_->setRaiseEventsOnMainThread(on); }
bool AdNetwork::raisesEventsOnMainThread() const { return core_->raiseEventsOnMainThread(); }
MainThreadExecutor& AdNetwork::mainThreadExecutor() { return core_->executor(); }

void AdNetwork::initialize(InitializationCompletion completion) { core_->initialize(std::move(completion)); }
bool AdNetwork::isInitialized() const { return core_->isInitialized(); }
void AdNetwork::setRequestConfiguration(RequestConfiguration configuration) {
  core_->setRequestConfiguration(std::move(configuration));
}
const RequestConfiguration& AdNetwork::requestConfiguration() const { return core_->requestConfiguration(); }

void AdNetwork::setFormPresenter(FormPresenter* presenter) { core_->setPresenter(presenter); }
std::optional<Presentation> AdNetwork::presentation() const { return core_->presentation(); }
// One optional holds what is open, so this and the two similar queries below cannot be true
// together; when it is empty each comparison gives false.
bool AdNetwork::isConsentFormOpen() const { return core_->presentation() == Presentation::ConsentForm; }
bool AdNetwork::isPrivacyOptionsFormOpen() const { return core_->presentation() == Presentation::PrivacyOptionsForm; }
bool AdNetwork::answerConsentForm(bool accepted) { return core_->answerForm(accepted); }
bool AdNetwork::isInterstitialShowing() const { return core_->presentation() == Presentation::Interstitial; }
std::shared_ptr<const InterstitialView> AdNetwork::interstitialView() const { return core_->interstitialView(); }
bool AdNetwork::closeInterstitial() { return core_->closeInterstitial(); }
bool AdNetwork::clickInterstitial() { return core_->clickInterstitial(); }

std::vector<BannerPlacement> AdNetwork::banners(ScreenSize screen) const {
  std::vector<BannerPlacement> out;
  for (const auto& banner : core_->liveBanners()) out.push_back(banner->placement(screen));
  return out;
}

std::vector<BannerPlacement> AdNetwork::visibleBanners(ScreenSize screen) const {
  std::vector<BannerPlacement> out = banners(screen);
  std::erase_if(out, [](const BannerPlacement& b) { return !b.visible; });
  return out;
}

// The list is in drawing order, so walking it backwards meets the topmost banner first; where
// banners overlap, that one alone gets the click.
bool AdNetwork::tapBannerAt(ScreenSize screen, int x, int y) {
  const auto live = core_->liveBanners();
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    const BannerPlacement p = (*it)->placement(screen);
    if (p.visible && p.rect.contains(x, y)) {
      (*it)->click();
      return true;
    }
  }
  return false;
}

}  // namespace sdk::ads

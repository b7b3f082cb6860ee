#pragma once
// The paid-ad service: gathers consent, starts the ad SDK once consent allows it, then loads and
// shows one interstitial and one banner at a time. One object per run carries it and survives
// scene loads; a later copy destroys itself. Every scene reaches it through the single instance.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "game/ads/ad_service.h"
#include "game/ads/banner_ad_sizes.h"
#include "sdk/ads/ad_size.h"
#include "sdk/ads/ad_types.h"
#include "sdk/ads/banner_view.h"
#include "sdk/ads/interstitial_ad.h"

namespace sdk::ads {
class AdNetwork;
}

namespace game {

class ConsentController;

class AdmobAds_Custom : public engine::Component, public AdService {
 public:
  // The app's id with the ad network (not read by the service) and the live unit ids, which
  // serve unless testAds is set. The iOS ids belong to the other mobile platform and are never read.
  std::string appId_Android;
  std::string banner_AndroidId;
  std::string interstitial_AndroidId;
  std::string appId_IOS;
  std::string banner_IOSId;
  std::string interstitial_IOSId;
  engine::Vec2 customBannerSize;  // width, height; used when bannerAdSize is Custom
  Banner_AdSizes bannerAdSize = Banner_AdSizes::Banner_320x50;
  sdk::ads::AdPosition adPosition = sdk::ads::AdPosition::Top;
  bool testAds = false;                               // the network's published test units in place of the live ones
  engine::Ref<ConsentController> _consentController;  // must be set

  static void describe(engine::TypeBuilder<AdmobAds_Custom>& t);

  // The single live service of the engine's run, or none.
  static AdmobAds_Custom* instance(engine::Engine& engine);

  void onCreate() override;
  void onStart() override;

  void Instance();
  void InitializeAdsConsent();
  void initializeAdmb();
  void RequestInterstitial() override;
  bool IsInterstitialLoaded() override;
  void ShowInterstitial() override;
  void DestroyInterstitialAd();
  void RequestBanner();
  void RequestBannerWithCustomSetting(Banner_AdSizes bannersize, sdk::ads::AdPosition adpos);
  void HideBanner();
  void ShowBannerAd();
  void DestroyBanner();
  void LogResponseInfo();
  void ListenToAdEvents();
  void RegisterEventHandlers(const std::shared_ptr<sdk::ads::InterstitialAd>& ad);

  bool runOnce = true;
  std::unique_ptr<sdk::ads::BannerView> bannerView;
  std::shared_ptr<sdk::ads::InterstitialAd> interstitial;

 private:
  sdk::ads::AdNetwork* network() const;
  bool consentAllowsAds() const;
  void onConsentGathered(const std::optional<std::string>& error);
  void onStarted(const std::optional<sdk::ads::InitializationStatus>& status);
  // An ad event handler: hands an empty step to the main thread and nothing more.
  std::function<void()> deferEmptyStep() const;

  // A later copy that destroys itself, or a service in a run without ads: it does nothing more.
  bool idle_ = false;
};

}  // namespace game

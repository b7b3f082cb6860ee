/*
 * Runs the one ad service of the app, from consent through the SDK's start to loading and showing
 * ads. The first component created takes the shared slot in AdNetworkSystem and survives scene
 * loads; later ones are destroyed. onStart gathers consent, and as soon as consent allows ads
 * initializeAdmb starts the SDK once, after which onStarted requests the banner and the first
 * interstitial. Callbacks that use this component hold its life token and check it first, because
 * they may arrive after the component is gone.
 */
#include "game/ads/admob_ads_custom.h"

#include <utility>

#include "game/ads/ad_network_system.h"
#include "game/ads/consent_controller.h"
#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_settings.h"

namespace game {

namespace {

// The single instance's object goes by this name once it is kept; nothing looks it up by it.
constexpr const char* kDisplayName = "AdmobAds";

// How scripts see the held ads: the unit and where the ad stands.
std::string bannerText(const sdk::ads::BannerView* b) {
  if (!b) return "none";
  // The order of the tests matters: a destroyed banner is reported as such whatever else it says,
  // and shown or hidden is told only of a loaded one.
  const char* state = b->isDestroyed() ? "destroyed" : !b->isLoaded() ? "loading" : b->isVisible() ? "shown" : "hidden";
  return "banner " + b->unitId() + ": " + state;
}

std::string interstitialText(const sdk::ads::InterstitialAd* ad) {
  if (!ad) return "none";
  // An ad that is not destroyed but cannot be shown counts as spent.
  const char* state = ad->isDestroyed() ? "destroyed" : ad->canShowAd() ? "ready" : "spent";
  return "interstitial " + ad->unitId() + ": " + state;
}

}  // namespace

void AdmobAds_Custom::describe(engine::TypeBuilder<AdmobAds_Custom>& t) {
  t.field("appId_Android", &AdmobAds_Custom::appId_Android)
      .field("banner_AndroidId", &AdmobAds_Custom::banner_AndroidId)
      .field("interstitial_AndroidId", &AdmobAds_Custom::interstitial_AndroidId)
      .field("appId_IOS", &AdmobAds_Custom::appId_IOS)
      .field("banner_IOSId", &AdmobAds_Custom::banner_IOSId)
      .field("interstitial_IOSId", &AdmobAds_Custom::interstitial_IOSId)
      .field("customBannerSize", &AdmobAds_Custom::customBannerSize)
      .field("bannerAdSize", &AdmobAds_Custom::bannerAdSize)
      .field("adPosition", &AdmobAds_Custom::adPosition)
      .field("testAds", &AdmobAds_Custom::testAds)
      .field("_consentController", &AdmobAds_Custom::_consentController)
      .property("instance", [](const AdmobAds_Custom& c) { return engine::Ref<AdmobAds_Custom>(instance(c.engine())); })
      .property("_isInitialized",
                [](const AdmobAds_Custom& c) {
                  // Reads the shared state, so every copy of the component reports the same value,
                  // and an empty one when the run has no ad network.
                  AdNetworkSystem* ads = adNetworkSystem(c.engine());
                  return ads ? ads->serviceShared().isInitialized : std::optional<bool>();
                })
      .field("runOnce", &AdmobAds_Custom::runOnce)
      .property("bannerView", [](const AdmobAds_Custom& c) { return bannerText(c.bannerView.get()); })
      .property("interstitial", [](const AdmobAds_Custom& c) { return interstitialText(c.interstitial.get()); })
      .method("InitializeAdsConsent", &AdmobAds_Custom::InitializeAdsConsent)
      .method("initializeAdmb", &AdmobAds_Custom::initializeAdmb)
      .method("RequestInterstitial", &AdmobAds_Custom::RequestInterstitial)
      .method("ShowInterstitial", &AdmobAds_Custom::ShowInterstitial)
      .method("DestroyInterstitialAd", &AdmobAds_Custom::DestroyInterstitialAd)
      .method("RequestBanner", &AdmobAds_Custom::RequestBanner)
      .method("HideBanner", &AdmobAds_Custom::HideBanner)
      .method("ShowBannerAd", &AdmobAds_Custom::ShowBannerAd)
      .method("DestroyBanner", &AdmobAds_Custom::DestroyBanner)
      .method("LogResponseInfo", &AdmobAds_Custom::LogResponseInfo);
}

// Null in a run without an ad network and also before a component has taken the slot, so callers
// need only one test.
AdmobAds_Custom* AdmobAds_Custom::instance(engine::Engine& engine) {
  AdNetworkSystem* ads = adNetworkSystem(engine);
  return ads ? ads->serviceShared().instance.get() : nullptr;
}

sdk::ads::AdNetwork* AdmobAds_Custom::network() const {
  AdNetworkSystem* ads = adNetworkSystem(engine());
  return ads ? &ads->network() : nullptr;
}

// False without an ad network, so callers need not test for that separately.
bool AdmobAds_Custom::consentAllowsAds() const {
  sdk::ads::AdNetwork* net = network();
  return net && net->consentInformation().canRequestAds();
}

void AdmobAds_Custom::onCreate() { Instance(); }

// Takes the shared slot if it is free. The winner is kept across loads and registered as AdService
// under its life token. A component that finds the slot taken by another, or finds no ad network,
// is marked idle so that onStart leaves it alone.
void AdmobAds_Custom::Instance() {
  AdNetworkSystem* ads = adNetworkSystem(engine());
  if (!ads) {
    engine().log().error("AdmobAds_Custom on " + object().path() + ": this run has no ad network; no ads are shown");
    idle_ = true;
    return;
  }
  AdServiceShared& shared = ads->serviceShared();
  if (!shared.instance) {
    shared.instance = this;
    engine().keepAcrossLoads(&object());
    object().setName(kDisplayName);
    engine().setInstance<AdService>(this, lifeToken());
    return;
  }
  if (shared.instance.get() != this) {
    // Destruction waits for the end of the frame; until then this copy must not start.
    idle_ = true;
    engine().destroy(&object());
  }
}

void AdmobAds_Custom::onStart() {
  // Also covers a run without an ad network, which is why net is used below without a null test.
  if (idle_) return;
  // Must come before initializeAdmb, which does not start the SDK while this is false.
  runOnce = true;
  sdk::ads::AdNetwork* net = network();
  net->setRaiseEventsOnMainThread(true);
  net->setRequestConfiguration(sdk::ads::RequestConfiguration{});
  // Consent already on record lets the SDK start without waiting for the gathering below. When
  // that ends, the second call to initializeAdmb finds the state set and returns.
  if (consentAllowsAds()) initializeAdmb();
  InitializeAdsConsent();
}

void AdmobAds_Custom::InitializeAdsConsent() {
  engine().log().info("Starting to gather consent.");
  // The callback holds its own share of the token, so the token can still be read when this
  // component no longer exists.
  auto life = lifeToken();
  _consentController->GatherConsent([this, life](const std::optional<std::string>& error) {
    if (life->alive) onConsentGathered(error);
  });
}

void AdmobAds_Custom::onConsentGathered(const std::optional<std::string>& error) {
  if (error) engine().log().error("Failed to gather consent with error: " + *error);
  else engine().log().info("Consent information is up to date.");
  // Checked after an error too: gathering can fail while consent already on record still allows
  // ads.
  if (consentAllowsAds()) {
    engine().log().info("CanRequestAds Here >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> ");
    initializeAdmb();
  }
}

void AdmobAds_Custom::initializeAdmb() {
  AdNetworkSystem* ads = adNetworkSystem(engine());
  if (!ads) return;
  AdServiceShared& shared = ads->serviceShared();
  // Tests whether a value is present, not whether it is true. The first call finds none and stores
  // false; a second call finds that false and returns, so the SDK is not started twice while the
  // first start is under way.
  if (shared.isInitialized) return;
  shared.isInitialized = false;
  if (!runOnce) return;
  engine().log().info("Init Once >>>>>>>>>>>>>>>>>>>>>>>>> ");
  runOnce = false;
  auto life = lifeToken();
  ads->network().initialize([this, life](const std::optional<sdk::ads::InitializationStatus>& status) {
    if (life->alive) onStarted(status);
  });
}

// Ends the start that initializeAdmb began. Without a status the shared state stays false and no
// ads are requested; with one it becomes true before the first requests go out.
void AdmobAds_Custom::onStarted(const std::optional<sdk::ads::InitializationStatus>& status) {
  engine::Log& log = engine().log();
  if (!status) {
    log.error("The ad SDK failed to start: it reported no start status.");
    return;
  }
  for (const auto& [name, adapter] : status->adapterStatusMap)
    log.info("Adapter " + name + " is " + sdk::ads::toString(adapter.state));
  log.info("The ad SDK has started.");
  adNetworkSystem(engine())->serviceShared().isInitialized = true;
  auto life = lifeToken();
  // The requests go through the network's main-thread executor instead of running inside the SDK's
  // callback. The component may be gone by the time they run, so the token is checked again.
  network()->mainThreadExecutor().run([this, life] {
    if (!life->alive) return;
    RequestBanner();
    RequestInterstitial();
  });
}

// Lets go of the held ad before the new load starts, so IsInterstitialLoaded is false until the
// load succeeds. Without consent it returns earlier and the held ad stays.
void AdmobAds_Custom::RequestInterstitial() {
  sdk::ads::AdNetwork* net = network();
  if (!net || !consentAllowsAds()) return;
  // One literal, so that the text reads exactly as it is logged.
  // clang-format off
  engine().log().info("Inter Ad Request Sent:>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
  // clang-format on
  DestroyInterstitialAd();
  const std::string unit = testAds ? std::string(sdk::ads::kTestInterstitialUnitId) : interstitial_AndroidId;
  auto life = lifeToken();
  sdk::ads::InterstitialAd::load(
      *net, unit, sdk::ads::AdRequest{},
      [this, life](const std::shared_ptr<sdk::ads::InterstitialAd>& ad, std::optional<sdk::ads::AdError> error) {
        if (!life->alive) return;
        engine::Log& log = engine().log();
        if (error) {
          log.error("Interstitial ad failed to load an ad with error : " + error->toString());
          return;
        }
        if (!ad) {
          log.error("Unexpected error: Interstitial load event fired with null ad and null error.");
          return;
        }
        log.info("Interstitial ad loaded with response : " + ad->responseInfo().toString());
        // Stored only on success; after either error above the service simply holds no
        // interstitial.
        interstitial = ad;
        RegisterEventHandlers(ad);
      });
}

// Holding an ad is not enough, since one that has been shown or destroyed may still be held.
bool AdmobAds_Custom::IsInterstitialLoaded() { return interstitial && interstitial->canShowAd(); }

void AdmobAds_Custom::ShowInterstitial() {
  if (IsInterstitialLoaded()) interstitial->show();
}

void AdmobAds_Custom::DestroyInterstitialAd() {
  if (!interstitial) return;
  // Destroyed explicitly because the pointer is shared: reset alone would only give up this
  // component's share.
  interstitial->destroy();
  interstitial.reset();
}

// Replaces the current banner with one built from the fields. A size or position outside the known
// values is logged and replaced by a default, so a wrong scene value still gives a banner: a
// position of 7 puts it at the top.
void AdmobAds_Custom::RequestBanner() {
  sdk::ads::AdNetwork* net = network();
  if (!net) return;
  const std::string unit = testAds ? std::string(sdk::ads::kTestBannerUnitId) : banner_AndroidId;
  DestroyBanner();
  std::optional<sdk::ads::AdSize> size = adSizeFor(bannerAdSize, customBannerSize);
  if (!size) {
    engine().log().error("AdmobAds_Custom: banner size " + std::to_string(static_cast<int>(bannerAdSize)) +
                         " is none of Banner_AdSizes 0 to 6; requesting the standard banner");
    size = sdk::ads::AdSize::banner();
  }
  std::optional<sdk::ads::AdPosition> position = sdk::ads::adPositionFromCode(static_cast<int>(adPosition));
  if (!position) {
    engine().log().error("AdmobAds_Custom: banner position " + std::to_string(static_cast<int>(adPosition)) +
                         " is none of 0 to 6; placing the banner at the top");
    position = sdk::ads::AdPosition::Top;
  }
  bannerView = std::make_unique<sdk::ads::BannerView>(*net, unit, *size, *position);
  // Subscribes before loadAd, so that no event of the load can come too early to be heard.
  ListenToAdEvents();
  bannerView->loadAd(sdk::ads::AdRequest{});
  engine().log().info("Banner Req Sent >>>>>>>>>>>>>>>>>");
}

// Stores both values in the fields, so later calls to RequestBanner use them as well.
void AdmobAds_Custom::RequestBannerWithCustomSetting(Banner_AdSizes bannersize, sdk::ads::AdPosition adpos) {
  bannerAdSize = bannersize;
  adPosition = adpos;
  RequestBanner();
}

void AdmobAds_Custom::HideBanner() {
  if (bannerView) bannerView->hide();
}

void AdmobAds_Custom::ShowBannerAd() {
  if (bannerView) bannerView->show();
}

void AdmobAds_Custom::DestroyBanner() {
  if (!bannerView) return;
  bannerView->destroy();
  bannerView.reset();
}

void AdmobAds_Custom::LogResponseInfo() {
  if (interstitial) engine().log().info(interstitial->responseInfo().toString());
  if (bannerView)
    if (auto response = bannerView->responseInfo()) engine().log().info(response->toString());
}

// Gives a handler that queues an empty step on the main-thread executor. It captures the executor
// and not this component, so it may outlive the component but not the ad network. Callers must
// make sure that a network exists.
std::function<void()> AdmobAds_Custom::deferEmptyStep() const {
  sdk::ads::MainThreadExecutor* executor = &network()->mainThreadExecutor();
  return [executor] { executor->run([] {}); };
}

void AdmobAds_Custom::ListenToAdEvents() {
  if (!bannerView || !network()) return;
  sdk::ads::BannerEvents& e = bannerView->events();
  const auto step = deferEmptyStep();
  e.loaded.subscribe(step);
  // This event passes an argument that step does not take, so a small wrapper drops it; paid needs
  // the same.
  e.loadFailed.subscribe([step](const sdk::ads::AdError&) { step(); });
  e.paid.subscribe([step](const sdk::ads::AdValue&) { step(); });
  e.impressionRecorded.subscribe(step);
  e.clicked.subscribe(step);
  e.fullScreenContentOpened.subscribe(step);
  e.fullScreenContentClosed.subscribe(step);
}

// Works on the ad it is given and subscribes to that ad's own events, so it has to be called once
// for every newly loaded ad; a second call for the same ad would queue each step twice.
void AdmobAds_Custom::RegisterEventHandlers(const std::shared_ptr<sdk::ads::InterstitialAd>& ad) {
  if (!ad || !network()) return;
  sdk::ads::InterstitialEvents& e = ad->events();
  const auto step = deferEmptyStep();
  e.paid.subscribe([step](const sdk::ads::AdValue&) { step(); });
  e.impressionRecorded.subscribe(step);
  e.clicked.subscribe(step);
  e.fullScreenContentOpened.subscribe(step);
  e.fullScreenContentClosed.subscribe(step);
  e.fullScreenContentFailed.subscribe([step](const sdk::ads::AdError&) { step(); });
}

}  // namespace game

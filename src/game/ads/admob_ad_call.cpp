/*
 * Passes a scene's button presses on to the single ad service, which is looked up anew for every
 * call. Without a service the ad calls do nothing, while GoBack still loads its scene.
 */
#include "game/ads/admob_ad_call.h"

#include "game/ads/admob_ads_custom.h"

namespace game {

void AdmobAdCall::onStart() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->RequestInterstitial();
}

void AdmobAdCall::Btn_Clk() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->ShowInterstitial();
  // Starts whether or not an ad was shown, so each press also leads to a fresh request.
  startSequence(WaitAndLoadAd());
}

engine::Sequence AdmobAdCall::WaitAndLoadAd() {
  co_await engine::waitSeconds(5);
  // Looked up again because the service may have gone during the five seconds.
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->RequestInterstitial();
}

void AdmobAdCall::LoadBanner() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->RequestBanner();
}

void AdmobAdCall::HideBannerAd() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->HideBanner();
}

void AdmobAdCall::ShowBannerAd() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->ShowBannerAd();
}

void AdmobAdCall::DestroyBannerAd() {
  if (AdmobAds_Custom* ads = AdmobAds_Custom::instance(engine())) ads->DestroyBanner();
}

void AdmobAdCall::GoBack() { engine().loadScene(loadingSceneName); }

}  // namespace game

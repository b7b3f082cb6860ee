/*
 * Drains the fuel by one fixed step per physics step, and at empty stops the ride until Refill
 * restarts it. An interstitial is requested at creation and again on Refill, which leaves the
 * countdown as its loading time. FirstTime keeps the empty-tank branch to one run per tank.
 */
#include "game/ride/timer_reduce.h"

#include "game/ads/ad_service.h"
#include "game/houseads/house_ad_service.h"
#include "game/ride/ride_display.h"

namespace game {

void TimerReduce::onCreate() { requestInterstitialIfNoneReady(); }

void TimerReduce::onStart() {
  ride_display::show(AdPanel, false);
  FirstTime = true;
}

void TimerReduce::onPhysicsStep() {
  // Drawn before this step's fuel comes off: 30 s left of a 120 s tank fills the bar to 0.25.
  ride_display::fill(countdownText, timeLeft / temp);
  timeLeft -= engine().time().fixedStep();
  if (timeLeft > 0 || !FirstTime) return;
  if (interstitialReady(engine())) startSequence(Adtimer());
  FirstTime = false;
  ride_display::show(menu, true);
  engine().setListenerVolume(0);
  // No physics step runs from here on, so the drain stops just below 0.
  engine().time().setTimeScale(0);
}

engine::Sequence TimerReduce::Adtimer() {
  ride_display::show(AdPanel, true);
  ride_display::fill(Fuelup, 1);
  // The ride is frozen: these waits count real seconds.
  co_await engine::waitRealSeconds(2);
  if (AdService* ads = adService(engine())) ads->ShowInterstitial();
  engine().log().info("Admob*****************");
  co_await engine::waitRealSeconds(1);
  ride_display::show(AdPanel, false);
}

void TimerReduce::Refill() {
  engine().setListenerVolume(1);
  // Bringing the time scale back to 1 lets physics steps, and with them the drain, run again.
  engine().time().setTimeScale(1);
  requestInterstitialIfNoneReady();
  engine().log().info("Ad Loadddddddddddddddddddddd");
  FirstTime = true;
  timeLeft = temp;
  ride_display::show(menu, false);
  ride_display::fill(Fuelup, 0);
  if (HouseAdService* houseAds = houseAdService(engine())) houseAds->ResetMainBanners();
}

void TimerReduce::requestInterstitialIfNoneReady() {
  if (interstitialReady(engine())) return;
  if (AdService* ads = adService(engine())) ads->RequestInterstitial();
}

}  // namespace game

/*
 * Runs the splash as one timed sequence, with the stored "FirstTimeLaunch" flag deciding whether
 * this launch may show an ad.
 */
#include "game/flow/next_load.h"

#include "engine/core/progress_store.h"
#include "game/ads/ad_service.h"

namespace game {

void NextLoad::onStart() { startSequence(Wait()); }

engine::Sequence NextLoad::Wait() {
  co_await engine::waitSeconds(7);
  engine::ProgressStore& store = engine().store();
  if (store.getInt("FirstTimeLaunch") == 0) {
    store.setInt("FirstTimeLaunch", 1);
    engine().log().info("First Time Ad Not Showwwwwwwwwwwwwwwww");
  } else if (interstitialReady(engine())) {
    adService(engine())->ShowInterstitial();
    engine().log().info("2nd Time Ad Showwwwwwwwwwwwwwwww");
  }
  // Reached on every path, so an interstitial that is not ready never holds back the menu.
  co_await engine::waitSeconds(1);
  engine().loadScene("Menu");
}

}  // namespace game

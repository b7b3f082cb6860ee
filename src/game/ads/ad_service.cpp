/*
 * Finds the ad service and the consent module through the engine's instance registry, where either
 * may be missing, so callers must test for null.
 */
#include "game/ads/ad_service.h"

#include "engine/core/engine.h"

namespace game {

AdService* adService(engine::Engine& engine) { return engine.instance<AdService>(); }
ConsentModule* consentModule(engine::Engine& engine) { return engine.instance<ConsentModule>(); }

bool interstitialReady(engine::Engine& engine) {
  AdService* ads = adService(engine);
  return ads && ads->IsInterstitialLoaded();
}

}  // namespace game

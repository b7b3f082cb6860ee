#include "app/ad_setup.h"

#include <chrono>
#include <memory>

#include "engine/core/engine.h"
#include "game/ads/ad_network_system.h"

namespace app {

sdk::ads::AdNetworkSettings adNetworkSettings(engine::Engine& engine, const Options& options) {
  sdk::ads::AdNetworkSettings settings;
  bool seedFromSettings = false;
  if (const nlohmann::json* ads = engine.settings().find("ads")) {
    std::string error;
    if (auto fromFile = sdk::ads::settingsFromJson(*ads, "settings \"ads\"", &error)) {
      settings = *fromFile;
      seedFromSettings = ads->is_object() && ads->contains("seed");
    } else {
      engine.log().error(error + "; the ad network runs with its defaults");
    }
  }
  if (!options.adConsent.empty()) {
    if (auto region = sdk::ads::consentRegionFromText(options.adConsent)) settings.consentRegion = *region;
    else engine.log().error("--ad-consent \"" + options.adConsent + "\" is neither required nor not-required");
  }
  if (options.adFill) settings.fillRate = *options.adFill;
  if (options.adLatency) settings.latencySeconds = *options.adLatency;
  if (options.adStartFails) settings.startFails = true;
  if (options.seed) {
    settings.seed = *options.seed;
  } else if (!seedFromSettings && !options.headless) {
    // A windowed run without a seed varies, as the rest of the game's draws do.
    settings.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  return settings;
}

void setUpAds(engine::Engine& engine, const Options& options) {
  if (engine.system<game::AdNetworkSystem>()) return;
  // Beside the persistent data directory, not in it: purging the house-ad cache must not make
  // the player answer the consent form again.
  const std::filesystem::path dataDir = engine.device().dataDir();
  const std::filesystem::path consentFile = dataDir.empty() ? std::filesystem::path() : dataDir / "consent.json";
  engine.addSystem(std::make_unique<game::AdNetworkSystem>(engine, adNetworkSettings(engine, options), consentFile));
}

}  // namespace app

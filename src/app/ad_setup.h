#pragma once
// Puts the local ad network into a run: its behaviour from the settings ("ads") and the command
// line, its consent file in the data directory, and the system that drives it and draws it.

#include <string>

#include "app/options.h"
#include "sdk/ads/ad_settings.h"

namespace engine {
class Engine;
}

namespace app {

// The settings' "ads" object (fields as sdk::ads::settingsFromJson reads them), then the command
// line on top. A bad "ads" object is reported on the engine log and the defaults are used.
sdk::ads::AdNetworkSettings adNetworkSettings(engine::Engine& engine, const Options& options);

// Adds the ad network system (network, on-screen dialogs and ads, consent module). Call once,
// after the data directory and settings are set and before the first scene loads.
void setUpAds(engine::Engine& engine, const Options& options);

}  // namespace app

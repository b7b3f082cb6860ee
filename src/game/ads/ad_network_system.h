#pragma once
// The ad network as a platform piece of the engine: it owns the network, drives it once per frame
// with real time, puts its dialogs and ads on screen and offers its consent module to the menus.
// It also keeps what the ad service shares across the whole run, since there is exactly one of
// these per engine.

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "sdk/ads/ad_network.h"

namespace game {

class AdOverlay;
class AdmobAds_Custom;
class NetworkConsent;

// One per app run: the single live ad service and whether the ad SDK's start was asked for
// (none), is under way or failed (false), or completed (true).
struct AdServiceShared {
  engine::Ref<AdmobAds_Custom> instance;
  std::optional<bool> isInitialized;
};

class AdNetworkSystem : public engine::System {
 public:
  AdNetworkSystem(engine::Engine& engine, sdk::ads::AdNetworkSettings settings, std::filesystem::path consentFile);
  ~AdNetworkSystem() override;

  // Advances the network by the frame's real time, then refreshes what the overlay shows.
  void frameBegin() override;

  sdk::ads::AdNetwork& network() { return network_; }
  AdOverlay& overlay() { return *overlay_; }
  AdServiceShared& serviceShared() { return shared_; }
  sdk::ads::ScreenSize screen() const;

 private:
  engine::Engine& engine_;
  sdk::ads::AdNetwork network_;
  std::unique_ptr<AdOverlay> overlay_;
  std::unique_ptr<NetworkConsent> consent_;
  std::shared_ptr<engine::LifeToken> life_ = std::make_shared<engine::LifeToken>();
  AdServiceShared shared_;
};

// The engine's ad network, or none in a run without ads.
AdNetworkSystem* adNetworkSystem(engine::Engine& engine);

}  // namespace game

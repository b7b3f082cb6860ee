/*
 * Registers itself with the ad network as the means to show dialogs and with the engine as the
 * source of consent. In a frame the network moves on first, so that the overlay then draws its
 * newest state.
 */
#include "game/ads/ad_network_system.h"

#include <utility>

#include "game/ads/ad_overlay.h"
#include "game/ads/ad_service.h"
#include "game/ads/network_consent.h"

namespace game {

AdNetworkSystem::AdNetworkSystem(engine::Engine& engine, sdk::ads::AdNetworkSettings settings,
                                 std::filesystem::path consentFile)
    : engine_(engine),
      network_(std::move(settings), std::move(consentFile),
               [&engine](const std::string& message) { engine.log().error("Ad network: " + message); }),
      overlay_(std::make_unique<AdOverlay>(engine, network_)),
      consent_(std::make_unique<NetworkConsent>(network_.consentInformation())) {
  network_.setFormPresenter(overlay_.get());
  engine.setInstance<ConsentModule>(consent_.get(), life_);
}

AdNetworkSystem::~AdNetworkSystem() {
  // The engine holds consent_ as a raw pointer next to this token, so the token is marked dead
  // before consent_ is destroyed.
  life_->alive = false;
  // overlay_ is declared after network_ and so is destroyed before it; the network must not keep a
  // pointer to it in between.
  network_.setFormPresenter(nullptr);
}

void AdNetworkSystem::frameBegin() {
  network_.update(engine_.time().unscaledFrameTime());
  overlay_->refresh();
}

sdk::ads::ScreenSize AdNetworkSystem::screen() const {
  return {engine_.device().screenWidth(), engine_.device().screenHeight()};
}

AdNetworkSystem* adNetworkSystem(engine::Engine& engine) { return engine.system<AdNetworkSystem>(); }

}  // namespace game

/*
 * Runs the consent exchange as a chain of callbacks: an information update first, then the consent
 * form if ads still can't be requested. The outcome leaves either through the caller's completion
 * or as a direct call to the ad service. Each callback checks the life token before it does
 * anything else.
 */
#include "game/ads/consent_controller.h"

#include <memory>
#include <utility>

#include "game/ads/ad_network_system.h"
#include "game/ads/admob_ads_custom.h"

namespace game {

namespace {

std::string formErrorText(const sdk::ads::FormError& error) {
  return "Code " + std::to_string(static_cast<int>(error.code)) + ": " + error.message;
}

}  // namespace

void ConsentController::GatherConsent(Completion onComplete) {
  engine::Engine& eng = engine();
  eng.log().info("Gathering consent.");
  AdNetworkSystem* ads = adNetworkSystem(eng);
  if (!ads) {
    if (onComplete) onComplete("There is no ad network in this run.");
    return;
  }
  const sdk::ads::ConsentRequestParameters parameters{};
  eng.log().info("Consent information came here ");
  sdk::ads::ConsentInformation& consent = ads->network().consentInformation();
  // The success and failure callbacks both need the completion, so they share one copy; onComplete
  // itself is moved from here on.
  auto complete = std::make_shared<Completion>(std::move(onComplete));
  auto life = lifeToken();
  consent.update(
      parameters,
      [&eng, &consent, complete, life] {
        // The answer can arrive after this component is gone, so nothing captured is used before
        // this check.
        if (!life->alive) return;
        eng.log().info("Consent information updated.");
        if (consent.canRequestAds()) {
          if (*complete) (*complete)(std::nullopt);
          return;
        }
        consent.loadAndShowConsentFormIfRequired(
            [&eng, &consent, complete, life](const std::optional<sdk::ads::FormError>& error) {
              if (!life->alive) return;
              if (error) {
                // A completion may be empty, and calling an empty std::function throws, hence the
                // test before each call.
                if (*complete) (*complete)(error->message);
                eng.log().info("Consent information error " + formErrorText(*error));
                return;
              }
              if (consent.canRequestAds())
                if (AdmobAds_Custom* service = AdmobAds_Custom::instance(eng)) service->initializeAdmb();
            });
      },
      [complete, life](const sdk::ads::FormError& error) {
        if (!life->alive) return;
        if (*complete) (*complete)(error.message);
      });
}

}  // namespace game

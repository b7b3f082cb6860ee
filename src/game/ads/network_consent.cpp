/*
 * Translates between the ad SDK's consent types and the ones the menus use, so that callers handle
 * plain enum values and message texts.
 */
#include "game/ads/network_consent.h"

#include <utility>

namespace game {

ConsentModule::PrivacyOptions NetworkConsent::privacyOptionsRequirementStatus() {
  switch (consent_.privacyOptionsRequirementStatus()) {
    case sdk::ads::PrivacyOptionsRequirementStatus::Unknown:
      return PrivacyOptions::Unknown;
    case sdk::ads::PrivacyOptionsRequirementStatus::NotRequired:
      return PrivacyOptions::NotRequired;
    case sdk::ads::PrivacyOptionsRequirementStatus::Required:
      return PrivacyOptions::Required;
  }
  // A status outside the three named ones counts as Unknown.
  return PrivacyOptions::Unknown;
}

void NetworkConsent::showPrivacyOptionsForm(std::function<void(std::optional<std::string> error)> done) {
  consent_.showPrivacyOptionsForm([done = std::move(done)](const std::optional<sdk::ads::FormError>& error) {
    // An empty callback is allowed: the form is still requested, and its result is dropped.
    if (!done) return;
    if (error) done(error->message);
    else done(std::nullopt);
  });
}

}  // namespace game

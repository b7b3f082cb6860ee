#pragma once
// The menus' view of the ad network's consent module: whether a privacy-options entry point must
// be offered, and the privacy-options form itself.

#include "game/ads/ad_service.h"
#include "sdk/ads/consent_information.h"

namespace game {

class NetworkConsent : public ConsentModule {
 public:
  explicit NetworkConsent(sdk::ads::ConsentInformation& consent) : consent_(consent) {}

  PrivacyOptions privacyOptionsRequirementStatus() override;
  void showPrivacyOptionsForm(std::function<void(std::optional<std::string> error)> done) override;

 private:
  sdk::ads::ConsentInformation& consent_;
};

}  // namespace game

#pragma once
// The consent module: the player's consent status, its update from the network, the consent form
// and the privacy-options form. The status is kept in the module's own file and is read when the
// network is created, so a status from an earlier run is known before any update.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "sdk/ads/consent_types.h"

namespace sdk::ads {

namespace detail {
class NetworkCore;
struct ConsentState;
}  // namespace detail

class ConsentInformation {
 public:
  using FormCallback = std::function<void(const std::optional<FormError>& error)>;

  ConsentInformation(std::shared_ptr<detail::NetworkCore> core, std::filesystem::path file);
  ~ConsentInformation();
  ConsentInformation(const ConsentInformation&) = delete;
  ConsentInformation& operator=(const ConsentInformation&) = delete;

  // Asks the network for the player's region; after the latency the status follows it (not
  // required; or required unless consent was already obtained) and onSuccess runs, or onFailure
  // when the network is set to fail consent updates.
  void update(const ConsentRequestParameters& parameters, std::function<void()> onSuccess,
              std::function<void(const FormError& error)> onFailure);

  ConsentStatus consentStatus() const;
  bool canRequestAds() const;  // obtained or not required
  PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const;
  ConsentChoice choice() const;

  // With the status required, loads the consent form, shows it, and calls back once the player
  // answered. Otherwise calls back without showing anything: without error when consent is not
  // required or already obtained, with an error before the first update.
  void loadAndShowConsentFormIfRequired(FormCallback done);
  // Shows the privacy-options form, where the player gives or withdraws consent; an error when
  // privacy options are not required (or not known yet) or another form is showing.
  void showPrivacyOptionsForm(FormCallback done);

  // Forgets everything, on disk too, as a fresh install would be.
  void reset();

 private:
  std::shared_ptr<detail::NetworkCore> core_;
  std::shared_ptr<detail::ConsentState> state_;
};

}  // namespace sdk::ads

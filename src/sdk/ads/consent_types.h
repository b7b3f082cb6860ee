#pragma once
// Values of the consent module: the player's consent status, whether a privacy-options entry
// point must be offered, the player's last answer, and form errors.

#include <optional>
#include <string>
#include <vector>

#include "sdk/ads/ad_settings.h"

namespace sdk::ads {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
// What the player answered last; Declined still counts as an answer (ads are then limited).
enum class ConsentChoice { None, Accepted, Declined };

std::string toString(ConsentStatus status);
std::string toString(PrivacyOptionsRequirementStatus status);
std::string toString(ConsentChoice choice);

enum class FormErrorCode {
  InternalError = 1,
  NetworkError = 2,      // the consent update could not reach the network
  InvalidOperation = 3,  // the form is not available now, or another one is showing
};

struct FormError {
  FormErrorCode code = FormErrorCode::InternalError;
  std::string message;
};

// Lets a developer try the other region without moving; ignored when no region is set.
struct ConsentDebugSettings {
  std::optional<ConsentRegion> region;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  std::optional<ConsentDebugSettings> debugSettings;
};

}  // namespace sdk::ads

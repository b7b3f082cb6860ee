/*
 * Turns ad errors, served responses and adapter states into short text for logs.
 */
#include "sdk/ads/ad_types.h"

#include <nlohmann/json.hpp>

namespace sdk::ads {

std::string toString(AdErrorCode code) {
  switch (code) {
    case AdErrorCode::InternalError:
      return "internal error";
    case AdErrorCode::InvalidRequest:
      return "invalid request";
    case AdErrorCode::NetworkError:
      return "network error";
    case AdErrorCode::NoFill:
      return "no fill";
    case AdErrorCode::AdAlreadyUsed:
      return "ad already used";
    case AdErrorCode::FullScreenBusy:
      return "full-screen content busy";
  }
  return "unknown error";
}

std::string AdError::toString() const {
  // The qualified name is needed: inside the member function, a plain toString would find the
  // member, which hides the free overload for codes.
  return "Code " + std::to_string(static_cast<int>(code)) + " (" + sdk::ads::toString(code) + "): " + message + " [" +
         domain + "]";
}

std::string ResponseInfo::toString() const {
  // The ordered type keeps the fields as listed here; the default JSON type would sort them by
  // name.
  const nlohmann::ordered_json j = {
      {"responseId", responseId}, {"adapter", adapterName}, {"unitId", unitId}, {"personalized", personalized}};
  return j.dump();
}

std::string toString(AdapterState state) { return state == AdapterState::Ready ? "Ready" : "NotReady"; }

}  // namespace sdk::ads

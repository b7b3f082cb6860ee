#pragma once
// Plain values that pass between the app and the ad network: requests, errors, revenue, the
// response that served an ad and the start-up status of the network's adapters.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::ads {

// Where the network sends problems that are nobody's callback (an unreadable consent file).
using ErrorReporter = std::function<void(const std::string& message)>;

enum class AdErrorCode {
  InternalError = 0,
  InvalidRequest = 1,
  NetworkError = 2,
  NoFill = 3,
  AdAlreadyUsed = 4,
  FullScreenBusy = 5,
};

struct AdError {
  AdErrorCode code = AdErrorCode::InternalError;
  std::string message;
  std::string domain = "sdk.ads";

  // One line for logs, e.g. "Code 3 (no fill): The network had no ad for this request. [sdk.ads]".
  std::string toString() const;
};

std::string toString(AdErrorCode code);

// Revenue of one impression, as the paid event reports it.
struct AdValue {
  enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
  Precision precision = Precision::Unknown;
  std::int64_t valueMicros = 0;
  std::string currencyCode = "USD";
};

// What the network says about the response that served an ad.
struct ResponseInfo {
  std::string responseId;
  std::string adapterName;  // the adapter that served the ad
  std::string unitId;
  bool personalized = false;  // false when consent or the request configuration limits ads

  // A small JSON object with the fields above, for logs.
  std::string toString() const;
};

struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

// A three-valued tag: the app may leave it unset, which is not the same as false.
enum class Tag { Unspecified, False, True };

enum class MaxAdContentRating { Unspecified, G, PG, T, MA };

// Applies to every request made after it is set.
struct RequestConfiguration {
  std::vector<std::string> testDeviceIds;
  Tag tagForChildDirectedTreatment = Tag::Unspecified;
  Tag tagForUnderAgeOfConsent = Tag::Unspecified;
  MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
};

// The adapters the network starts: its own, which serves every ad, and one mediation partner.
inline constexpr std::string_view kLocalAdapterName = "sdk.ads.LocalNetworkAdapter";
inline constexpr std::string_view kPartnerAdapterName = "sdk.ads.mediation.PartnerAdapter";

enum class AdapterState { NotReady, Ready };

// "Ready" or "NotReady".
std::string toString(AdapterState state);

struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  double latencySeconds = 0;  // how long the adapter took to start
};

struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapterStatusMap;  // by adapter name
};

}  // namespace sdk::ads

/*
 * Turns a JSON object into checked ad network settings, or into one message saying what is wrong.
 * A file is read and parsed first, then handed on as JSON; fields are applied one at a time to a
 * default settings value, and the ranges are checked once all of them are in. The first failure
 * ends the work and nothing partly filled reaches the caller. Messages start with the source's
 * name and go out through an optional error pointer.
 */
#include "sdk/ads/ad_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json_text.h"
#include "engine/core/text.h"

namespace sdk::ads {

namespace {

using nlohmann::json;

// Shown in the unknown-setting message. Keep it in step by hand with the chain of keys in
// applyField, which does not read it.
constexpr const char* kKnownFields =
    "consentRegion, fillRate, latencySeconds, loadError, startFails, consentUpdateError, "
    "interstitialCloseDelaySeconds, seed";

// Returns false so that a bool function can report and leave in one statement; functions returning
// an optional ignore the result and return nullopt themselves. A null error drops the message.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Whole numbers pass as well as fractions, so 1 is read as 1.0. Only the JSON type is checked
// here; the range is left to validate(). On failure *out keeps its old value.
bool readNumber(const json& value, std::string_view where, std::string_view key, double* out, std::string* error) {
  if (!value.is_number())
    return fail(error, std::string(where) + ": " + inQuotes(key) + " must be a number, got " + value.dump());
  *out = value.get<double>();
  return true;
}

bool readText(const json& value, std::string_view where, std::string_view key, std::string* out, std::string* error) {
  if (!value.is_string())
    return fail(error, std::string(where) + ": " + inQuotes(key) + " must be a text, got " + value.dump());
  *out = value.get<std::string>();
  return true;
}

// Sets the one field that key names. The key match is exact and case-sensitive, unlike the text
// values for region and load error, which go through normalised(). A failure can leave earlier
// fields changed in s, so the caller has to discard it.
bool applyField(AdNetworkSettings& s, const std::string& key, const json& value, std::string_view where,
                std::string* error) {
  const std::string at = std::string(where) + ": " + inQuotes(key);
  std::string text;
  if (key == "consentRegion") {
    if (!readText(value, where, key, &text, error)) return false;
    const auto region = consentRegionFromText(text);
    if (!region) return fail(error, at + " must be \"required\" or \"not-required\", got " + inQuotes(text));
    s.consentRegion = *region;
  } else if (key == "loadError") {
    if (!readText(value, where, key, &text, error)) return false;
    const auto kind = loadErrorKindFromText(text);
    if (!kind)
      return fail(error, at + " must be \"no-fill\", \"network-error\" or \"internal-error\", got " + inQuotes(text));
    s.loadError = *kind;
  } else if (key == "fillRate") {
    if (!readNumber(value, where, key, &s.fillRate, error)) return false;
  } else if (key == "latencySeconds") {
    if (!readNumber(value, where, key, &s.latencySeconds, error)) return false;
  } else if (key == "interstitialCloseDelaySeconds") {
    if (!readNumber(value, where, key, &s.interstitialCloseDelaySeconds, error)) return false;
  } else if (key == "startFails") {
    if (!value.is_boolean()) return fail(error, at + " must be true or false, got " + value.dump());
    s.startFails = value.get<bool>();
  } else if (key == "consentUpdateError") {
    // An explicit null clears the error, the same state as leaving the field out; a text, even an
    // empty one, sets it.
    if (value.is_null()) {
      s.consentUpdateError.reset();
    } else {
      if (!readText(value, where, key, &text, error)) return false;
      s.consentUpdateError = text;
    }
  } else if (key == "seed") {
    // The JSON library stores a parsed whole number without a minus sign as unsigned, so this one
    // test turns away -1, 1.5 and 1.0 alike and the full 64-bit range survives, which a trip
    // through double would not allow.
    if (!value.is_number_unsigned())
      return fail(error, at + " must be a whole number of at least 0, got " + value.dump());
    s.seed = value.get<std::uint64_t>();
  } else {
    return fail(error, std::string(where) + ": unknown setting " + inQuotes(key) + " (known: " + kKnownFields + ")");
  }
  return true;
}

// Folds case and separators so the comparisons need a single spelling: "Not_Required" and "not
// required" both become "not-required". Only ASCII letters change, and separators map one for one,
// so a doubled space gives two dashes and matches nothing.
std::string normalised(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '_' || c == ' ') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool isTestUnit(std::string_view unitId) { return unitId == kTestBannerUnitId || unitId == kTestInterstitialUnitId; }

std::string validate(const AdNetworkSettings& s) {
  // The isfinite test is needed because NaN compares false with everything and would slip past
  // both range checks. Both ends are allowed: 0 and 1 pass, 1.5 is refused and printed as
  // 1.500000.
  if (!std::isfinite(s.fillRate) || s.fillRate < 0 || s.fillRate > 1)
    return "fillRate must be from 0 to 1, got " + std::to_string(s.fillRate);
  if (!std::isfinite(s.latencySeconds) || s.latencySeconds < 0)
    return "latencySeconds must be 0 or more, got " + std::to_string(s.latencySeconds);
  if (!std::isfinite(s.interstitialCloseDelaySeconds) || s.interstitialCloseDelaySeconds < 0)
    return "interstitialCloseDelaySeconds must be 0 or more, got " + std::to_string(s.interstitialCloseDelaySeconds);
  return {};
}

std::optional<ConsentRegion> consentRegionFromText(std::string_view text) {
  const std::string t = normalised(text);
  if (t == "required") return ConsentRegion::Required;
  if (t == "not-required") return ConsentRegion::NotRequired;
  return std::nullopt;
}

std::optional<LoadErrorKind> loadErrorKindFromText(std::string_view text) {
  const std::string t = normalised(text);
  if (t == "no-fill") return LoadErrorKind::NoFill;
  if (t == "network-error") return LoadErrorKind::NetworkError;
  if (t == "internal-error") return LoadErrorKind::InternalError;
  return std::nullopt;
}

std::string toString(LoadErrorKind kind) {
  switch (kind) {
    case LoadErrorKind::NoFill:
      return "no-fill";
    case LoadErrorKind::NetworkError:
      return "network-error";
    case LoadErrorKind::InternalError:
      return "internal-error";
  }
  // Reached only by a value outside the enumerators, for instance one made by a cast.
  return "no-fill";
}

std::optional<AdNetworkSettings> settingsFromJson(const json& j, std::string_view where, std::string* error) {
  if (!j.is_object()) {
    fail(error, std::string(where) + ": the ad settings must be a JSON object, got " + j.dump());
    return std::nullopt;
  }
  // Starts from the defaults, so an empty object is valid input and yields them unchanged.
  AdNetworkSettings s;
  for (const auto& [key, value] : j.items()) {
    if (!applyField(s, key, value, where, error)) return std::nullopt;
  }
  // Runs after the loop, so a wrong type or unknown key anywhere is reported ahead of a number out
  // of range.
  if (const std::string problem = validate(s); !problem.empty()) {
    fail(error, std::string(where) + ": " + problem);
    return std::nullopt;
  }
  return s;
}

// The path serves as the source name in all three kinds of failure: unreadable file, bad JSON and
// bad settings. On success *error is left untouched.
std::optional<AdNetworkSettings> loadSettingsFile(const std::filesystem::path& file, std::string* error) {
  const std::string where = file.string();
  const std::optional<std::string> text = engine::readFile(file);
  if (!text) {
    fail(error, where + ": cannot open the ad settings file");
    return std::nullopt;
  }
  std::string why;
  const std::optional<json> j = engine::parseJson(*text, "", why);
  if (!j) {
    fail(error, where + ": " + why);
    return std::nullopt;
  }
  return settingsFromJson(*j, where, error);
}

}  // namespace sdk::ads

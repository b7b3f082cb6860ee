#pragma once
// How the local ad network behaves: whether the player's region needs consent, how often and how
// fast ads load, what a failed load reports, and the seed behind every random choice. Set by code
// or read from a small JSON file; the app maps its command line onto the same fields.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::ads {

// The network's published test units: they always serve test ads (labelled as such), so builds
// under test never show paid ads. Any other non-empty id is treated as a live unit.
inline constexpr std::string_view kTestBannerUnitId = "lan-pub-0000000000000000/1000000001";
inline constexpr std::string_view kTestInterstitialUnitId = "lan-pub-0000000000000000/1000000002";
inline constexpr std::string_view kTestAppId = "lan-pub-0000000000000000~1000000000";

bool isTestUnit(std::string_view unitId);

enum class ConsentRegion { Required, NotRequired };
enum class LoadErrorKind { NoFill, NetworkError, InternalError };

struct AdNetworkSettings {
  ConsentRegion consentRegion = ConsentRegion::Required;
  double fillRate = 1;  // share of ad loads that succeed, 0 to 1
  // Real seconds for each round trip to the network: start-up, consent update, form and ad loads.
  double latencySeconds = 0.5;
  LoadErrorKind loadError = LoadErrorKind::NoFill;  // what an unfilled load reports
  bool startFails = false;                          // the start completion then gets no status
  std::optional<std::string> consentUpdateError;    // when set, every consent update fails with it
  double interstitialCloseDelaySeconds = 5;         // before the overlay's close control works
  std::uint64_t seed = 1;
};

// Empty when the settings are usable, else what is wrong (the first problem found).
std::string validate(const AdNetworkSettings& settings);

// "required" or "not-required" (also "not_required", "not required"), as the command line spells it.
std::optional<ConsentRegion> consentRegionFromText(std::string_view text);
// "no-fill", "network-error" or "internal-error".
std::optional<LoadErrorKind> loadErrorKindFromText(std::string_view text);
std::string toString(LoadErrorKind kind);

// Fields missing from the object keep their defaults; an unknown field or a bad value is an error,
// so a typo in a settings file never passes silently. `where` names the source in messages.
std::optional<AdNetworkSettings> settingsFromJson(const nlohmann::json& json, std::string_view where,
                                                  std::string* error);
std::optional<AdNetworkSettings> loadSettingsFile(const std::filesystem::path& file, std::string* error);

}  // namespace sdk::ads

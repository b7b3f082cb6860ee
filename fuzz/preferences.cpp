// Fuzz target: the player's preferences.json. Whatever the file holds, loading gives options
// within their ranges, no key or button in two slots, and a file in place that reads back as
// those options without a complaint (a damaged one moved aside, what it held written back).

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/json_text.h"
#include "fuzz_support.h"
#include "game/options/preferences_service.h"

namespace {

bool withinRanges(const game::Preferences& p) {
  using P = game::Preferences;
  const auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  return in(p.musicVolume, P::kVolumeMin, P::kVolumeMax) && in(p.effectsVolume, P::kVolumeMin, P::kVolumeMax) &&
         in(p.mouseSensitivity, P::kSensitivityMin, P::kSensitivityMax) &&
         in(p.controlsSize, P::kControlsSizeMin, P::kControlsSizeMax) &&
         in(p.fieldOfView, P::kFieldOfViewMin, P::kFieldOfViewMax) &&
         in(p.resolutionScale, P::kResolutionScaleMin, P::kResolutionScaleMax) &&
         in(p.viewDistance, P::kViewDistanceMin, P::kViewDistanceMax);
}

// Empty values are skipped, so several slots may be empty at once. Values W, empty, empty give
// true; with W, W the second insert finds a duplicate and the answer is false.
bool eachOnce(const std::map<std::string, std::string>& slots) {
  std::set<std::string> seen;
  for (const auto& [slot, value] : slots)
    if (!value.empty() && !seen.insert(value).second) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // Built once and kept for the whole run; the service below is made anew for each input, so it
  // carries no options over.
  static const std::unique_ptr<engine::Engine> eng = std::make_unique<engine::Engine>(engine::Engine::Config{});
  const fs::path dir = fuzzing::scratchDir() / "data";
  std::error_code ec;
  // Clears what an earlier input left here, a file moved aside included, so each input starts from
  // its own file alone. writeScratchFile makes the folder again.
  fs::remove_all(dir, ec);
  const fs::path file = fuzzing::writeScratchFile("data/preferences.json", fuzzing::asText(data, size));

  game::PreferencesService service(*eng, file);
  service.load();
  const game::Preferences& p = service.prefs();
  fuzzing::check(withinRanges(p), "a preferences file gave an option out of its range");
  // Keys and pad are checked apart, so the same value may stand once in each.
  fuzzing::check(eachOnce(p.keys) && eachOnce(p.pad), "a preferences file put one key or button in two slots");
  fuzzing::check(p.keys.size() == game::Preferences().keys.size() && p.pad.size() == game::Preferences().pad.size(),
                 "a preferences file added or removed a slot");

  std::string error;
  // Read from disk rather than asked of the service, so this tests what load left there. The check
  // must precede *back, which needs a value.
  const auto back = engine::readJsonFile(file, "", error);
  fuzzing::check(back.has_value(), "the preferences file left in place cannot be read");
  std::vector<std::string> problems;
  // fromJson fills problems, so it has to stand left of the && that then looks at them.
  fuzzing::check(game::fromJson(*back, problems) == p && problems.empty(),
                 "the preferences file left in place does not read back as the options loaded");
  return 0;
}

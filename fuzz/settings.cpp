// Fuzz target: a settings.json (the shipped defaults and the player's overrides are read alike),
// and every value the game takes from it: texts, numbers and flags, the ad network's "ads" object
// and the "installedPackages" list.

#include "engine/core/settings.h"

#include <memory>
#include <string>

#include "app/ad_setup.h"
#include "app/options.h"
#include "engine/core/engine.h"
#include "fuzz_support.h"
#include "sdk/android/package_lister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<engine::Engine> eng = [] {
    auto e = std::make_unique<engine::Engine>(engine::Engine::Config{});
    // An empty data directory: no installed_packages.txt stands in for a missing list.
    e->device().setDataDir(fuzzing::scratchDir() / "data");
    return e;
  }();
  const auto file = fuzzing::writeScratchFile("settings.json", fuzzing::asText(data, size));
  eng->settings() = engine::Settings();
  eng->settings().load(file, fuzzing::scratchDir() / "no-overrides.json", eng->log());

  for (const char* key : {"appStoreHost", "developerName", "frontURL", "bacURL", "javaBridge.attachFails"}) {
    eng->settings().text(key, "");
    eng->settings().number(key, 0);
    eng->settings().flag(key, false);
  }
  const sdk::ads::AdNetworkSettings ads = app::adNetworkSettings(*eng, app::Options{});
  fuzzing::check(sdk::ads::validate(ads).empty(), "the ad network got settings it calls invalid");
  sdk::android::PackageLister::installedPackages(*eng);
  return 0;
}

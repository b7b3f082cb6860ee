// Fuzz target: the ad network's settings file. A file it accepts gives settings that pass the
// network's own validation; a file it refuses says why.

#include "sdk/ads/ad_settings.h"

#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzzing::writeScratchFile("ad_settings.json", fuzzing::asText(data, size));
  std::string error;
  const auto settings = sdk::ads::loadSettingsFile(file, &error);
  if (settings) fuzzing::check(sdk::ads::validate(*settings).empty(), "accepted ad settings fail validation");
  else fuzzing::check(!error.empty(), "ad settings were refused without a reason");
  return 0;
}

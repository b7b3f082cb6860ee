// Fuzz target: the consent module's consent.json. Whatever the file holds, loading gives a record
// (fresh, with a reason, when the file is damaged), and a record it accepts survives a save and
// a load unchanged.

#include "sdk/ads/consent_store.h"

#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = fuzzing::writeScratchFile("consent.json", fuzzing::asText(data, size));
  std::string error;
  const sdk::ads::ConsentRecord record = sdk::ads::ConsentStore(file).load(&error);
  if (!error.empty()) {
    fuzzing::check(record == sdk::ads::ConsentRecord{}, "a damaged consent file gave a record other than a fresh one");
    return 0;
  }
  const sdk::ads::ConsentStore copy(fuzzing::scratchDir() / "saved" / "consent.json");
  fuzzing::check(copy.save(record, &error), "a loaded consent record could not be saved");
  fuzzing::check(copy.load(&error) == record && error.empty(), "a saved consent record read back differently");
  return 0;
}

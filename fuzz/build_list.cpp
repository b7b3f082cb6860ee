// Fuzz target: the build list, scenes/build.json, which names the game's scenes by build index.

#include <string>

#include "app/runner.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::vector<std::string> scenes = app::parseBuildList(std::string(fuzzing::asText(data, size)), error);
  fuzzing::check(!scenes.empty() || !error.empty(), "an unusable build list was read without an error");
  return 0;
}

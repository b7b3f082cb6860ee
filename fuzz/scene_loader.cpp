// Fuzz target: a scene file through the scene loader, into an engine that knows every component
// type of the game. The same text is also read as a prefab file, through a scene that places one
// instance of it, so both file shapes meet the fuzzer. The shipped prefabs, sounds and textures
// sit beside it, as in the game, for inputs that name them.

#include "engine/core/scene_loader.h"

#include <memory>
#include <string>

#include "app/runner.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  Setup() {
    const fs::path shipped = TT_DEFAULT_ASSET_DIR;
    fs::create_directories(assets / "scenes");
    // Copies, not a link: the input is written into this folder as a prefab of its own.
    fs::copy(shipped / "prefabs", assets / "prefabs");
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "scenes" && entry.path().filename() != "prefabs")
        fs::create_symlink(entry.path(), assets / entry.path().filename());
    fuzzing::writeScratchFile("assets/scenes/FuzzPrefab.json",
                              R"({"objects": [{"prefab": "fuzz_input", "name": "Instance"}]})");
    engine = app::makeEngine(assets.string(), true);
  }
  const fs::path assets = fuzzing::scratchDir() / "assets";
  std::unique_ptr<engine::Engine> engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string_view text = fuzzing::asText(data, size);
  fuzzing::writeScratchFile("assets/scenes/Fuzz.json", text);
  fuzzing::writeScratchFile("assets/prefabs/fuzz_input.json", text);
  engine::SceneLoader loader(*setup.engine);
  for (const char* name : {"Fuzz", "FuzzPrefab"}) {
    std::string error;
    const std::unique_ptr<engine::Scene> scene = loader.loadScene(setup.engine->scenePath(name), name, -1, error);
    fuzzing::check(scene || !error.empty(), "a scene load failed without saying why");
  }
  return 0;
}

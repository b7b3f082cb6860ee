#pragma once
// The engine fixture with every engine and game component registered and the fake services
// installed, for tests of the game's components.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "engine/engine_components.h"
#include "game/game.h"
#include "sdk/sdk.h"
#include "support/engine_fixture.h"
#include "support/fake_services.h"

namespace testing_support {

// A file of the game's shipped assets, by its path below the asset folder.
inline std::string readGameAsset(const std::string& relative) {
  std::ifstream in(std::string(TT_DEFAULT_ASSET_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameFixture : public EngineFixture {
 protected:
  GameFixture() {
    engine::registerEngineComponents(eng().types());
    sdk::registerComponents(eng().types());
    game::registerComponents(eng().types());
    engine::addPlatformSystems(eng(), true);
    services.install(eng());
  }
  FakeServices services;

  // Copies shipped prefabs into the test's asset folder, with the sounds the bikes name.
  void useShippedPrefabs(std::initializer_list<std::string> names) {
    for (const std::string& name : names) writePrefabFile(name, readGameAsset("prefabs/" + name + ".json"));
    std::filesystem::create_directories(assetDir() / "sounds");
    for (const char* sound : {"engine_idle.wav", "crash.wav"})
      std::filesystem::copy_file(std::filesystem::path(TT_DEFAULT_ASSET_DIR) / "sounds" / sound,
                                 assetDir() / "sounds" / sound, std::filesystem::copy_options::overwrite_existing);
  }
};

}  // namespace testing_support

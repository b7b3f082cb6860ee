#pragma once
// The engine fixture with every engine and game component registered and the fake services
// installed, for tests of the game's components.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

  // Copies shipped prefabs into the test's asset folder, with the prefabs they build on (a bike's
  // riders), the sounds and the textures the bikes name and the riders' animation.
  void useShippedPrefabs(std::initializer_list<std::string> names) {
    std::vector<std::string> todo(names);
    std::set<std::string> copied;
    while (!todo.empty()) {
      const std::string name = todo.back();
      todo.pop_back();
      if (!copied.insert(name).second) continue;
      const std::string text = readGameAsset("prefabs/" + name + ".json");
      writePrefabFile(name, text);
      collectPrefabNames(nlohmann::json::parse(text, nullptr, false), todo);
    }
    const std::filesystem::path shipped(TT_DEFAULT_ASSET_DIR);
    std::filesystem::create_directories(assetDir() / "sounds");
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "sounds"))
      if (entry.path().extension() == ".wav")
        std::filesystem::copy_file(entry.path(), assetDir() / "sounds" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(assetDir() / "textures");
    std::filesystem::copy_file(shipped / "textures" / "skid_mark.png", assetDir() / "textures" / "skid_mark.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(assetDir() / "anim");
    for (const auto& entry : std::filesystem::directory_iterator(shipped / "anim"))
      if (entry.path().extension() == ".json")
        std::filesystem::copy_file(entry.path(), assetDir() / "anim" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
  }

  // Every shipped texture, for tests that draw or measure whole shipped prefabs.
  void useShippedTextures() {
    std::filesystem::remove_all(assetDir() / "textures");
    std::filesystem::create_directory_symlink(std::filesystem::path(TT_DEFAULT_ASSET_DIR) / "textures",
                                              assetDir() / "textures");
  }

 private:
  static void collectPrefabNames(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
      if (auto it = j.find("prefab"); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
      for (const auto& [key, value] : j.items()) collectPrefabNames(value, out);
    } else if (j.is_array()) {
      for (const auto& value : j) collectPrefabNames(value, out);
    }
  }
};

}  // namespace testing_support

// Writes the game's world: the prefabs of the ride's city, the menu's and the garage's stages,
// the display bike, the garage's display bikes and riders, the ride HUD and the riders under
// assets/prefabs, their textures under assets/textures and the riders' animation under
// assets/anim. The garage's display models are made from the ride's bike prefabs (bike_*.json),
// which are read from the same folder. The same files come out on every run; they are committed.
//
//   world_gen [ASSET_DIR]     (default: the source tree's assets folder)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textures.h"
#include "world.h"

#ifndef WORLD_GEN_DEFAULT_DIR
#define WORLD_GEN_DEFAULT_DIR "assets"
#endif

namespace {

// The city's layout draws from this seed; change it for another district.
constexpr uint64_t kCitySeed = 7301;

bool writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool readPrefab(const std::filesystem::path& file, world_gen::Json& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  out = world_gen::Json::parse(in, nullptr, false, true);
  if (out.is_discarded() || !out.is_object()) {
    error = file.string() + " is not a prefab";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::printf("usage: world_gen [asset folder]   (default %s)\n", WORLD_GEN_DEFAULT_DIR);
    return argc > 2 ? 2 : 0;
  }
  const std::filesystem::path assets = argc == 2 ? argv[1] : WORLD_GEN_DEFAULT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(assets / "prefabs", ec);
  if (!ec) std::filesystem::create_directories(assets / "textures", ec);
  if (!ec) std::filesystem::create_directories(assets / "anim", ec);
  if (ec) {
    std::fprintf(stderr, "world_gen: cannot make the folders under %s: %s\n", assets.string().c_str(),
                 ec.message().c_str());
    return 1;
  }

  std::vector<std::string> textures;
  std::string error;
  if (!world_gen::writeTextures(assets / "textures", textures, error)) {
    std::fprintf(stderr, "world_gen: %s\n", error.c_str());
    return 1;
  }
  for (const auto& t : textures) std::printf("textures/%s\n", t.c_str());

  std::vector<std::pair<std::string, world_gen::Json>> prefabs = {
      {"city", world_gen::buildCity(kCitySeed)},           {"key", world_gen::buildKey()},
      {"bike_display", world_gen::buildBikeDisplay()},     {"menu_backdrop", world_gen::buildMenuBackdrop()},
      {"garage_stage", world_gen::buildGarageStage()},     {"ride_hud", world_gen::buildRideHud()},
      {"options_screen", world_gen::buildOptionsScreen()},
  };
  for (auto& set : world_gen::buildRiderSets()) prefabs.push_back(std::move(set));
  for (auto& car : world_gen::buildCars()) prefabs.push_back(std::move(car));
  for (int page = 1; page <= 7; ++page) {
    const std::string kind = world_gen::kRideBikes[page - 1];
    world_gen::Json ride, display;
    if (!readPrefab(assets / "prefabs" / ("bike_" + kind + ".json"), ride, error) ||
        !world_gen::buildGarageBike(ride, display, error)) {
      std::fprintf(stderr, "world_gen: %s\n", error.c_str());
      return 1;
    }
    prefabs.emplace_back("garage_bike_" + kind, std::move(display));
    if (page == 1) {
      const auto set =
          std::find_if(prefabs.begin(), prefabs.end(), [&](const auto& p) { return p.first == "riders_" + kind; });
      for (int rider = 1; rider <= 4; ++rider) {
        world_gen::Json standing;
        if (set == prefabs.end() || !world_gen::buildGarageRider(set->second, rider, standing, error)) {
          std::fprintf(stderr, "world_gen: %s\n", error.c_str());
          return 1;
        }
        prefabs.emplace_back("garage_rider_" + std::to_string(rider), std::move(standing));
      }
    }
  }
  for (auto& [name, object] : prefabs) {
    // The stages never change once their scene is made (what moves on them carries a component
    // that says so): the renderer may merge them.
    if (name == "city" || name == "menu_backdrop" || name == "garage_stage") object["static"] = true;
    const auto file = assets / "prefabs" / (name + ".json");
    if (!writeText(file, world_gen::formatObject(object))) {
      std::fprintf(stderr, "world_gen: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("prefabs/%s.json\n", name.c_str());
  }
  for (const auto& [name, text] : world_gen::buildRiderAnimations()) {
    const auto file = assets / "anim" / name;
    if (!writeText(file, text)) {
      std::fprintf(stderr, "world_gen: cannot write %s\n", file.string().c_str());
      return 1;
    }
    std::printf("anim/%s\n", name.c_str());
  }
  return 0;
}

#pragma once
// The game's world textures and HUD icons, painted from fixed seeds.

#include <filesystem>
#include <string>
#include <vector>

namespace world_gen {

// Writes every texture into `dir` (assets/textures); false and `error` when a file cannot be
// written. `written` receives the file names.
bool writeTextures(const std::filesystem::path& dir, std::vector<std::string>& written, std::string& error);

}  // namespace world_gen

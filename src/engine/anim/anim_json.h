#pragma once
// Reads one animation data file (a controller or a clip) into a JSON tree. Kept apart so that the
// animation files go through the same reader as every other data file once there is one.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine {

// No animation file nests deeper than this; deeper text is refused while it is read.
inline constexpr int kAnimJsonMaxDepth = 64;

// The file's tree, or nothing with `error` set to "SHOWN: cannot read the file" or "SHOWN:
// malformed JSON at line L, column C: REASON". Comments are allowed: these files are written by
// hand.
std::optional<nlohmann::json> readAnimationJson(const std::filesystem::path& file, const std::string& shown,
                                                std::string& error);

}  // namespace engine

#pragma once
// The one reader of JSON text for every file and download the game reads (scenes, prefabs, the
// build list, settings, the ad network's files, feeds, JSON values set from scripts). Each input
// gets the same nesting limit, and every fault of the text comes back as an error naming the
// source and the place, never as an exception: a damaged file must not stop the game.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// No input of the game nests arrays and objects deeper than this. Deeper text is refused while
// it is read, so nothing that walks a tree (copying, printing, comparing) ever recurses deeper.
inline constexpr int kJsonMaxDepth = 64;

// Hand-written data (scenes, prefabs, settings) may carry // and /* */ comments; files the game
// writes and documents it downloads may not.
enum class JsonComments { Refused, Allowed };

// The value of `text`, or nothing with `error` set to "SOURCE: malformed JSON at line L, column
// C: REASON" (without "SOURCE: " when `source` is empty). The reasons: a syntax error, a number
// beyond the range of a double, nesting deeper than kJsonMaxDepth.
std::optional<nlohmann::json> parseJson(std::string_view text, std::string_view source, std::string& error,
                                        JsonComments comments = JsonComments::Refused);

// The same for a whole file; a file that cannot be read is an error too ("SOURCE: cannot read
// the file").
std::optional<nlohmann::json> readJsonFile(const std::filesystem::path& file, std::string_view source,
                                           std::string& error, JsonComments comments = JsonComments::Refused);

// "line L, column C" of the 1-based byte position `bytePosition` in `text`.
std::string describeJsonPosition(std::string_view text, size_t bytePosition);

}  // namespace engine

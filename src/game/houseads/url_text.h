#pragma once
// URL text as the house-ad service needs it: feeds may name their images relative to the feed's
// own address, and cache files are read back through file:/// URLs.

#include <filesystem>
#include <string>
#include <string_view>

namespace game {

// `reference` resolved against the absolute URL `base` (RFC 3986, section 5.2), so "b.png?2"
// next to "https://host/feeds/Main.json" is "https://host/feeds/b.png?2".
std::string resolveUrl(std::string_view base, std::string_view reference);
// The scheme in lower case ("https"), or "" when the URL has none.
std::string urlScheme(std::string_view url);
// "file://" and the absolute path, with everything but unreserved characters and "/" escaped.
std::string fileUrl(const std::filesystem::path& path);

}  // namespace game

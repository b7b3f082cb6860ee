#pragma once
// How the house-ad image cache names its files and reads their ages. An image URL's query is its
// timestamp ("…/banner.png?12"), and its file is "banner_12.png" in the persistent data directory.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace game {

// 30 days in ticks of 100 ns: a cache file unused for that long is purged.
constexpr int64_t kCacheLifetimeTicks = 25'920'000'000'000;

// The text before the first "?".
std::string imageKey(std::string_view url);
// The text between the first and the second "?" (or the end) as a decimal whole number; 0 when
// there is no "?" or that text is not a 32-bit number.
int imageTimeStamp(std::string_view url);
// The URL's last path segment without its extension, "_", the timestamp and the extension; empty
// when the URL names no file that stays inside one directory (no segment, ".", "..", a backslash,
// control characters, or a name too long for a file system).
std::string cacheFileName(std::string_view url);

// File times as the device's local clock reads them (ticks of 100 ns since 0001-01-01), and back.
int64_t ticksFromFileTime(std::filesystem::file_time_type time);
std::filesystem::file_time_type fileTimeFromTicks(int64_t ticks);

}  // namespace game

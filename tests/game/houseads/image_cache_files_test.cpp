// Cache file names and timestamps taken from image URLs, and file ages on the device's clock.

#include "game/houseads/image_cache_files.h"

#include <gtest/gtest.h>

namespace {

// Runs image URLs through imageKey, imageTimeStamp and cacheFileName, and converts times back and
// forth between file clock and ticks. The first question mark splits a URL: what stands before it
// is the key, and the number after it is the stamp. The file name is the key's last path segment
// with the stamp put in ahead of the extension, and an empty name means that the URL gives no
// file.
TEST(ImageCacheFilesTest, TheQueryIsTheTimestampAndTheRestTheKey) {
  struct Case {
    const char* url;
    const char* key;
    int stamp;
  };
  // A stamp has to read as an int to its end: "12a" and the eleven-digit number, too big for an
  // int, both give 0, the same as no query. A second question mark ends the stamp, so "12?x" is
  // still 12.
  const Case cases[] = {
      {"https://h/banner.png?12", "https://h/banner.png", 12},
      {"https://h/Main.json?raw=1", "https://h/Main.json", 0},
      {"https://h/banner.png", "https://h/banner.png", 0},
      {"https://h/banner.png?12?x", "https://h/banner.png", 12},
      {"https://h/banner.png?", "https://h/banner.png", 0},
      {"https://h/banner.png?12a", "https://h/banner.png", 0},
      {"https://h/banner.png?99999999999", "https://h/banner.png", 0},
      {"https://h/banner.png?-4", "https://h/banner.png", -4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game::imageKey(c.url), c.key) << c.url;
    EXPECT_EQ(game::imageTimeStamp(c.url), c.stamp) << c.url;
  }
}

TEST(ImageCacheFilesTest, FileNamesStayInsideTheCacheDirectory) {
  // Host and directories don't enter the name, so two sites can share banner_12.png. Escapes stay
  // undecoded: "%2e%2e" is a plain name, while a real ".." gives none.
  const std::pair<std::string, std::string> cases[] = {
      {"https://h/img/banner.png?12", "banner_12.png"},
      {"https://other/x/banner.png?12", "banner_12.png"},
      {"https://h/img/banner.png", "banner_0.png"},
      {"https://h/img/banner?3", "banner_3"},
      {"https://h/img/v1.2.banner.jpg?3", "v1.2.banner_3.jpg"},
      {"https://h/img/%2e%2e?3", "%2e%2e_3"},
      {"https://h/img/..?3", ""},
      {"https://h/img/.?3", ""},
      {"https://h/img/?3", ""},
      {"https://h?3", ""},
      {"https://h/img/a\\b.png", ""},
      {"https://h/img/a\nb.png", ""},
      {"https://h/" + std::string(300, 'x') + ".png", ""},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(game::cacheFileName(url), name) << url;
}

TEST(ImageCacheFilesTest, FileTimesAndClockTicksConvertBothWays) {
  const int64_t ticks = 638'000'000'000'000'000;  // early 2023
  EXPECT_EQ(game::ticksFromFileTime(game::fileTimeFromTicks(ticks)), ticks);
  const auto now = std::filesystem::file_time_type::clock::now();
  const int64_t later = game::ticksFromFileTime(now + std::chrono::hours(24));
  // 24 hours are 86,400 seconds of 10,000,000 ticks each, so one tick is 100 ns.
  EXPECT_EQ(later - game::ticksFromFileTime(now), 864'000'000'000);
  // Clocks far off the scale are held to it instead of overflowing.
  EXPECT_NO_THROW(game::fileTimeFromTicks(INT64_MAX));
  EXPECT_NO_THROW(game::fileTimeFromTicks(INT64_MIN));
  EXPECT_NO_THROW(game::ticksFromFileTime(std::filesystem::file_time_type::max()));
}

}  // namespace

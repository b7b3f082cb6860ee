// Fuzz target: a downloaded house-ad feed, read as the main feed and as the back-screen feed, and
// what the game then takes from a feed it accepts: slot numbers, the app named in each ad URL,
// image URLs resolved against the feed's address and the cache file each image would get.

#include "game/houseads/house_ad_feed.h"

#include <string>

#include "engine/core/text.h"
#include "fuzz_support.h"
#include "game/houseads/ads.h"
#include "game/houseads/image_cache_files.h"
#include "game/houseads/json_reader.h"
#include "game/houseads/url_text.h"

namespace {

constexpr const char* kFeedUrl = "https://feeds.example/house/Main.json";

void checkCacheName(const std::string& imageUrl) {
  const std::string name = game::cacheFileName(imageUrl);
  fuzzing::check(name.find_first_of("/\\") == std::string::npos && name != "." && name != "..",
                 "an image URL gave a cache file name outside the cache folder");
  game::imageKey(imageUrl);
  game::imageTimeStamp(imageUrl);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzzing::asText(data, size));
  for (const bool mainFeed : {true, false}) {
    std::string error;
    game::JsonNode tree = game::JsonNode::parse(text, error);
    if (!tree) {
      fuzzing::check(!error.empty(), "a feed was refused without a reason");
      continue;
    }
    if (mainFeed) tree["slots"].reverseElements();
    if (!game::feedProblem(tree, mainFeed, game::Ads::kMaxFeedEntries).empty()) continue;

    // An accepted feed promises three strings in every entry and a slot digit in every "slotid".
    const game::JsonNode slots = tree["slots"];
    for (size_t i = 0; i < slots.count(); ++i) {
      const auto slotid = slots[i]["slotid"].string();
      const auto adurl = slots[i]["adurl"].string();
      const auto imgurl = slots[i]["imgurl"].string();
      fuzzing::check(slotid && adurl && imgurl, "an accepted feed entry lacks a string");
      const int slot = game::slotNumber(*slotid);
      fuzzing::check(slot >= (mainFeed ? 1 : 0) && slot <= 9, "an accepted feed entry has no slot digit");
      game::appText(*adurl);
      engine::shownUrl(*adurl);
      checkCacheName(game::resolveUrl(kFeedUrl, *imgurl));
    }
  }
  return 0;
}

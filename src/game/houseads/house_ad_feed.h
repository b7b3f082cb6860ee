#pragma once
// The shape of a house-ad feed: {"slots": [{"slotid": "21", "adurl": "...", "imgurl": "..."}, ...]}.
// The next-to-last character of "slotid" is the entry's slot number; the last labels the entry.

#include <optional>
#include <string>

#include "game/houseads/json_reader.h"

namespace game {

// What is wrong with a feed's tree, or an empty text when every entry is well formed. A main feed
// is checked after its reversal: its groups of equal slot numbers must run 1, 2, 3, … in order
// (a group's number is never above the count of groups up to it). `maxEntries` bounds the array.
std::string feedProblem(const JsonNode& root, bool mainFeed, size_t maxEntries);

// The slot number of a well-formed "slotid".
int slotNumber(const std::string& slotid);

// The text between an ad URL's first "=" and the next "=" (or its end), which tells the app in a
// back-screen feed; nullopt when the URL has no "=".
std::optional<std::string> appText(const std::string& adurl);

}  // namespace game

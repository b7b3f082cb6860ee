/*
 * Validates a parsed house-ad feed and picks single values out of its entries. feedProblem walks
 * the entries and returns the text of the first problem it meets, so later ones stay unreported
 * until that one is gone. A feed without "slots" passes as one with no entries. slotNumber relies
 * on this check having passed, because it indexes its text with no test of its own.
 */
#include "game/houseads/house_ad_feed.h"

namespace game {

namespace {

std::string entryName(size_t fileIndex) { return "slots[" + std::to_string(fileIndex) + "]"; }

}  // namespace

// For "21" this reads '2' and gives 2. A text shorter than two characters would wrap the unsigned
// index far past its end.
int slotNumber(const std::string& slotid) { return slotid[slotid.size() - 2] - '0'; }

std::optional<std::string> appText(const std::string& adurl) {
  const size_t first = adurl.find('=');
  if (first == std::string::npos) return std::nullopt;
  const size_t next = adurl.find('=', first + 1);
  // The cut is at the next "=", not at "&": "u?id=abc&hl=en" gives "abc&hl".
  return adurl.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

std::string feedProblem(const JsonNode& root, bool mainFeed, size_t maxEntries) {
  if (!root.isObject()) return "the feed is not a JSON object";
  const JsonNode slots = root["slots"];
  if (slots.none()) return {};
  if (!slots.isArray()) return "\"slots\" is not an array";
  const size_t n = slots.count();
  if (n > maxEntries)
    return "\"slots\" holds " + std::to_string(n) + " entries, more than " + std::to_string(maxEntries);
  size_t groups = 0;
  int previous = 0;
  for (size_t i = 0; i < n; ++i) {
    // Main feeds are checked reversed; errors name the entry as it stands in the file.
    const std::string where = entryName(mainFeed ? n - 1 - i : i);
    const JsonNode entry = slots[i];
    if (!entry.isObject()) return where + " is not an object";
    for (const char* member : {"slotid", "adurl", "imgurl"}) {
      const JsonNode value = entry[member];
      if (value.none()) return where + " has no \"" + member + "\"";
      if (!value.string()) return where + ": \"" + member + "\" is not a string";
    }
    const std::string slotid = *entry["slotid"].string();
    if (slotid.size() < 2) return where + ": \"slotid\" \"" + slotid + "\" is shorter than two characters";
    const char digit = slotid[slotid.size() - 2];
    if (digit < '0' || digit > '9')
      return where + ": \"slotid\" \"" + slotid + "\" has no slot digit before its last character";
    // Other feeds need only a digit here; slot 0 and any order pass.
    if (!mainFeed) continue;
    const int slot = digit - '0';
    if (slot == 0) return where + ": slot 0 in \"slotid\" \"" + slotid + "\"; slots count from 1";
    if (slot != previous) ++groups;
    previous = slot;
    // Slots 1, 1, 2 count groups 1, 1, 2 and pass; 1, 3 reaches only group 2 at slot 3 and is
    // reported.
    if (static_cast<size_t>(slot) > groups)
      return where + ": slot " + std::to_string(slot) +
             " comes out of order or after a gap (slots must run 1, 2, 3, ... "
             "from the end of the file)";
  }
  return {};
}

}  // namespace game

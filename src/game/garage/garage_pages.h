#pragma once
// What the bike garage and the rider garage share: paging through a row of pages, and the key
// count that both keep a working copy of.

#include <string>

#include "engine/core/engine.h"

namespace game::garage {

// The page after "Next" or "Previous" from `page` in a row of `pages` that wraps round both
// ways; any other text (compared exactly) stays on `page`.
int turnPage(int page, const std::string& name, int pages);

// Each garage reads "KeysCollected" once on creation and writes its copy back whole after a
// purchase, so a purchase in one garage would put back the keys just spent in the other. Each
// purchase therefore starts from the stored count, and ends by showing the new count on both
// pages.
int storedKeys(engine::Engine& engine);
void showKeysOnBothPages(engine::Engine& engine, int keys);

}  // namespace game::garage

/*
 * Holds the stateless helpers that keep the two garages in step through the progress store.
 */
#include "game/garage/garage_pages.h"

#include "engine/core/format.h"
#include "engine/core/progress_store.h"
#include "game/garage/car_selection.h"
#include "game/garage/rider_selection.h"

namespace game::garage {

int turnPage(int page, const std::string& name, int pages) {
  // In a row of 7, "Next" from 7 gives 1 and "Previous" from 1 gives 7.
  if (name == "Next") return page > pages - 1 ? 1 : page + 1;
  if (name == "Previous") return page < 2 ? pages : page - 1;
  return page;
}

int storedKeys(engine::Engine& engine) { return engine.store().getInt("KeysCollected"); }

// Changes only the labels; each garage's own TotalKeys is refreshed at its next purchase.
void showKeysOnBothPages(engine::Engine& engine, int keys) {
  const std::string text = engine::formatInt(keys);
  for (CarSelection* bikes : engine.findAllComponents<CarSelection>()) bikes->TotalKeysText->text = text;
  for (RiderSelection* riders : engine.findAllComponents<RiderSelection>()) riders->TotalKeysText->text = text;
}

}  // namespace game::garage

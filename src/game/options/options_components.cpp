/*
 * Registers the three options components under their scene names, so the engine's type registry
 * can create and describe them by name.
 */
#include "game/options/options_components.h"

#include "engine/core/type_registry.h"
#include "game/options/focus_pause.h"
#include "game/options/options_screen.h"
#include "game/options/ride_preferences.h"

namespace game {

void registerOptionsComponents(engine::TypeRegistry& types) {
  types.add<OptionsScreen>("OptionsScreen");
  types.add<RidePreferences>("RidePreferences");
  types.add<FocusPause>("FocusPause");
}

}  // namespace game

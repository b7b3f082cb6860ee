/*
 * Gets the house-ad service by asking the engine for its instance.
 */
#include "game/houseads/house_ad_service.h"

#include "engine/core/engine.h"

namespace game {

HouseAdService* houseAdService(engine::Engine& engine) { return engine.instance<HouseAdService>(); }

}  // namespace game

#include "game/game.h"

#include "engine/core/type_registry.h"

namespace game {

void registerComponents(engine::TypeRegistry& /*types*/) {}

}  // namespace game

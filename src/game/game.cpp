#include "game/game.h"

#include "engine/core/type_registry.h"
#include "game/flow/data_handler.h"
#include "game/flow/data_implementer.h"
#include "game/flow/game_manager.h"
#include "game/flow/music.h"
#include "game/flow/next_load.h"

namespace game {

void registerComponents(engine::TypeRegistry& types) {
  types.add<NextLoad>("NextLoad");
  types.add<Music>("Music");
  types.add<DataHandler>("DataHandler");
  types.add<DataImplementer>("DataImplementer");
  types.add<GameManager>("GameManager");
}

}  // namespace game

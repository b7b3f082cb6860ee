#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {
// Registers every component type of the game with the engine, by the names scene files use.
void registerComponents(engine::TypeRegistry& types);
}  // namespace game

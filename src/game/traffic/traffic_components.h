#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {
// Registers the traffic's components: the spawner, the cars' wheels and their skid marks.
void registerTrafficComponents(engine::TypeRegistry& types);
}  // namespace game

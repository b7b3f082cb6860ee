#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {
// Registers the ride objectives' components: records, pickups and hazards, the fuel timer.
void registerRideComponents(engine::TypeRegistry& types);
}  // namespace game

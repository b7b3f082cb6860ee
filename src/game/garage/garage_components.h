#pragma once
// The garage's components: the bike and rider garages, the two camera orbits and the turntable.

namespace engine {
class TypeRegistry;
}

namespace game {

void registerGarageComponents(engine::TypeRegistry& types);

}  // namespace game

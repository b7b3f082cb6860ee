#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {
// Registers the options' components: the options screen, the ride's options, the pause on a
// lost focus.
void registerOptionsComponents(engine::TypeRegistry& types);
}  // namespace game

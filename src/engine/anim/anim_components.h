#pragma once
// The animation module's component type and the platform pieces a run adds for it.

namespace engine {

class Engine;
class TypeRegistry;

// Registers AnimationController by its scene name.
void registerAnimComponents(TypeRegistry& types);
// Adds the animation library and the animation pass, unless the engine has them already.
void addAnimationSystems(Engine& engine);

}  // namespace engine

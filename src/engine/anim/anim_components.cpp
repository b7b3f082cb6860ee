/*
 * Ties animation into an engine in two separate calls, one for the component type, one for the
 * library and pass.
 */
#include "engine/anim/anim_components.h"

#include "engine/anim/animation_controller.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_system.h"

namespace engine {

void registerAnimComponents(TypeRegistry& types) { types.add<AnimationController>("AnimationController"); }

void addAnimationSystems(Engine& engine) {
  animationLibrary(engine);
  animationSystem(engine);
}

}  // namespace engine

/*
 * Fills a type registry with the engine's component types and gives an engine its platform
 * systems. Each area's own function registers its components, so this code names only the areas.
 */
#include "engine/engine_components.h"

#include "engine/anim/anim_components.h"
#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/render/debug_draw.h"
#include "engine/render/render_components.h"
#include "engine/render/texture_library.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine {

void registerEngineComponents(TypeRegistry& types) {
  registerUiComponents(types);
  registerAudioComponents(types);
  registerRenderComponents(types);
  registerPhysicsComponents(types);
  registerAnimComponents(types);
}

void addPlatformSystems(Engine& engine, bool headless) {
  // The flag is inverted here, while addAudioSystems takes headless unchanged. Physics and debug
  // drawing are added in headless runs as well.
  engine.addSystem(std::make_unique<TextureLibrary>(engine, !headless));
  engine.addSystem(std::make_unique<UiSystem>(engine));
  addAudioSystems(engine, headless);
  engine.addSystem(std::make_unique<PhysicsWorld>(engine));
  addAnimationSystems(engine);
  engine.addSystem(std::make_unique<DebugDraw>(engine));
}

}  // namespace engine

#include "engine/engine_components.h"

#include "engine/core/engine.h"
#include "engine/render/texture_library.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine {

void registerEngineComponents(TypeRegistry& types) { registerUiComponents(types); }

void addHeadlessSystems(Engine& engine, bool headless) {
  engine.addSystem(std::make_unique<TextureLibrary>(engine, !headless));
  engine.addSystem(std::make_unique<UiSystem>(engine));
}

}  // namespace engine

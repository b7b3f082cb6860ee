#include "engine/render/render_components.h"

#include "engine/core/type_registry.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

void registerRenderComponents(TypeRegistry& types) {
  types.add<MeshRenderer>("MeshRenderer");
  types.add<Camera>("Camera");
  types.add<Light>("Light");
  types.add<RenderSettings>("RenderSettings");
}

}  // namespace engine

/*
 * Ties six drawing component types to the names that scenes know them by; changing a string here
 * cuts off scenes that still use the old one.
 */
#include "engine/render/render_components.h"

#include "engine/core/type_registry.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_stats.h"
#include "engine/render/shadow_caster.h"

namespace engine {

void registerRenderComponents(TypeRegistry& types) {
  types.add<MeshRenderer>("MeshRenderer");
  types.add<Camera>("Camera");
  types.add<Light>("Light");
  types.add<RenderSettings>("RenderSettings");
  types.add<ShadowCaster>("ShadowCaster");
  types.add<RenderStats>("RenderStats");
}

}  // namespace engine

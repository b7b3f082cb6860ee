#pragma once
// Scene names of the drawing components: MeshRenderer, Camera, Light, RenderSettings,
// ShadowCaster and RenderStats.

namespace engine {

class TypeRegistry;

void registerRenderComponents(TypeRegistry& types);

}  // namespace engine

#pragma once
// Scene names of the drawing components: MeshRenderer, Camera, Light and RenderSettings.

namespace engine {

class TypeRegistry;

void registerRenderComponents(TypeRegistry& types);

}  // namespace engine

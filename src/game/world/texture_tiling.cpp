/*
 * Writes the tiling scale and offset into the renderer's material on each enabling; a later change
 * to the fields waits for the next one.
 */
#include "game/world/texture_tiling.h"

#include "engine/render/mesh_renderer.h"

namespace game {

void TextureTiling::onEnable() {
  auto* renderer = object().getComponent<engine::MeshRenderer>();
  if (!renderer) {
    engine().log().error("TextureTiling on " + object().path() + ": no MeshRenderer on the object");
    return;
  }
  renderer->material().textureScale = scale;
  renderer->material().textureOffset = offset;
}

}  // namespace game

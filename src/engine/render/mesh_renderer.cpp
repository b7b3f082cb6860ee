/*
 * Lists the component with the renderer while it is enabled and works out its mesh and material
 * when they are asked for. `applied_` holds the field values last carried over, so a difference
 * from the fields reveals a later change.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/renderer.h"

namespace engine {

void MeshRenderer::onEnable() {
  if (auto* r = engine().system<Renderer>()) r->track(*this);
}

void MeshRenderer::onDisable() {
  if (auto* r = engine().system<Renderer>()) r->untrack(*this);
}

const std::shared_ptr<const Mesh>& MeshRenderer::sharedMesh() {
  // The flag forces the first lookup, as a field left at None already equals `applied_.mesh`.
  if (!meshApplied_ || applied_.mesh != mesh) {
    mesh_ = sharedPrimitive(mesh);
    applied_.mesh = mesh;
    meshApplied_ = true;
  }
  return mesh_;
}

void MeshRenderer::setMesh(std::shared_ptr<const Mesh> m) {
  // Settle the field first so that only a later change to it replaces this mesh.
  sharedMesh();
  // A null mesh is kept too, and draws nothing until the field changes.
  mesh_ = std::move(m);
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() {
  if (!material_) {
    material_ = std::make_shared<Material>();
    material_->color = color;
    material_->texture = texture;
    material_->transparent = transparent;
    material_->vertexColors = vertexColors;
    material_->unlit = unlit;
    material_->decal = decal;
    applied_ = {applied_.mesh, color, texture.get(), transparent, vertexColors, unlit, decal};
  } else {
    syncFields();
  }
  return material_;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
  if (!m) m = std::make_shared<Material>();
  material_ = std::move(m);
  // Marks the present fields as already applied, so the given material keeps its look until one of
  // them changes.
  applied_ = {applied_.mesh, color, texture.get(), transparent, vertexColors, unlit, decal};
}

void MeshRenderer::syncFields() {
  // Only the fields that changed, so code's own changes to the material stay.
  Material& m = *material_;
  // If code fades m.color to alpha 0.5 while the field stays put, nothing is copied and the fade
  // survives.
  if (!(applied_.color == color)) m.color = applied_.color = color;
  if (applied_.texture != texture.get()) {
    m.texture = texture;
    // This raw pointer is only compared, never followed.
    applied_.texture = texture.get();
  }
  if (applied_.transparent != transparent) m.transparent = applied_.transparent = transparent;
  if (applied_.vertexColors != vertexColors) m.vertexColors = applied_.vertexColors = vertexColors;
  if (applied_.unlit != unlit) m.unlit = applied_.unlit = unlit;
  if (applied_.decal != decal) m.decal = applied_.decal = decal;
}

}  // namespace engine

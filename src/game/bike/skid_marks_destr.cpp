/*
 * Picks up the mark's material and books the object's removal at start, then lowers that
 * material's alpha every frame.
 */
#include "game/bike/skid_marks_destr.h"

#include "engine/render/mesh_renderer.h"

namespace game {

void SkidMarksDestr::onStart() {
  if (auto* r = object().getComponentInChildren<engine::MeshRenderer>()) skidMat = r->sharedMaterial();
  engine().destroy(&object(), static_cast<float>(destoryThisTime));
}

void SkidMarksDestr::onFrame() {
  if (skidMat) skidMat->color.a -= alphaFade;
}

}  // namespace game
